/*
 * Adds an optional colour to each tab of a tab bar, painted as a band along the top and a pale
 * wash below it. The colour is stored as the tab's data, so that data is not free for other uses.
 */
#include "app/ribbon/CKRibbonTabBar.h"

#include <QPainter>

namespace {
constexpr int BandHeight = 4;
}

CKRibbonTabBar::CKRibbonTabBar(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setDocumentMode(true);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::TabFocus);
}

void CKRibbonTabBar::SetTabBand(int index, const QColor& color)
{
    setTabData(index, color);
    update();
}

QSize CKRibbonTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    size.setWidth(size.width() + 12);
    return size;
}

void CKRibbonTabBar::paintEvent(QPaintEvent* event)
{
    // The tabs are painted first and the wash goes over their text; an alpha of 40 out of 255
    // keeps it readable.
    QTabBar::paintEvent(event);
    QPainter g(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        // A tab without data yields an invalid colour and stays plain.
        const QColor band = tabData(i).value<QColor>();
        if (!band.isValid())
            continue;
        const QRect tab = tabRect(i);
        QColor wash = band;
        wash.setAlpha(40);
        g.fillRect(tab.adjusted(1, BandHeight, -1, 0), wash);
        g.fillRect(QRect(tab.left() + 1, tab.top(), tab.width() - 2, BandHeight), band);
    }
}
