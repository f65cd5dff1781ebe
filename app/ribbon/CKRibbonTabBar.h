// The tab row of the ribbon. The tabs of contextual categories carry their context's colour as a
// band over the tab, so "Format" of the shape tools and "Format" of the object tools are told
// apart at a glance; a double click on a tab minimises or restores the ribbon.
#pragma once

#include <QColor>
#include <QTabBar>

class CKRibbonTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit CKRibbonTabBar(QWidget* parent = nullptr);

    // The colour band of a tab; invalid for none.
    void SetTabBand(int index, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};
