/*
 * Lays out panels in a row with separators between them and decides on each resize which of them
 * collapse. AddPanel keeps the panels in display order, and FitPanels works from their expanded
 * widths, not their current state. Each fit therefore starts afresh, and widening the page
 * restores panels without extra bookkeeping.
 */
#include "app/ribbon/CKRibbonCategory.h"

#include "app/ribbon/CKRibbonPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr int SeparatorWidth = 1;
constexpr int Margins = 4;
}

CKRibbonCategory::CKRibbonCategory(const QString& name, const QString& keyTip, int contextId, QWidget* parent)
    : QWidget(parent), m_name(name), m_keyTip(keyTip), m_contextId(contextId), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("category:%1").arg(contextId ? QString::number(contextId) : QString(name).remove('&')));
    m_layout->setContentsMargins(Margins, 2, Margins, 2);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
    // The page may be narrower than its panels: they collapse instead of widening the window.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

CKRibbonPanel* CKRibbonCategory::AddPanel(const QString& title, const QString& keyTip, const QIcon& icon)
{
    auto* panel = new CKRibbonPanel(title, keyTip, icon, this);
    // The stretch stays last and keeps the panels to the left. For the second panel count() is 2,
    // so the separator goes to 1, the panel to 2 and the stretch moves to 3.
    const int at = m_layout->count() - 1; // before the stretch
    if (!m_panels.empty()) {
        auto* separator = new QFrame(this);
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Plain);
        separator->setObjectName(QStringLiteral("panelSeparator"));
        separator->setFixedWidth(SeparatorWidth);
        m_layout->insertWidget(at, separator);
        m_layout->insertWidget(at + 1, panel);
    } else {
        m_layout->insertWidget(at, panel);
    }
    m_panels.push_back(panel);
    return panel;
}

void CKRibbonCategory::FitPanels(int width)
{
    const int spacing = m_layout->spacing();
    int total = 2 * Margins;
    // Each panel is charged for a separator and two gaps, the first one too, so the sum errs on
    // the wide side. Three panels of 100 give 8 + 3 * 105 = 323; if they collapse to 40, a width
    // of 250 takes two collapses (263, then 203).
    for (const CKRibbonPanel* panel : m_panels)
        total += panel->ExpandedWidth() + 2 * spacing + SeparatorWidth;
    // Widest first: each collapse wins back the most room.
    std::vector<CKRibbonPanel*> byWidth = m_panels;
    // Sorting a copy leaves m_panels in display order; among equal widths the leftmost collapses
    // first.
    std::stable_sort(byWidth.begin(), byWidth.end(),
                     [](const CKRibbonPanel* a, const CKRibbonPanel* b) { return a->ExpandedWidth() > b->ExpandedWidth(); });
    std::vector<bool> collapse(m_panels.size(), false);
    for (CKRibbonPanel* panel : byWidth) {
        if (total <= width)
            break;
        const auto index = size_t(std::find(m_panels.begin(), m_panels.end(), panel) - m_panels.begin());
        collapse[index] = true;
        total -= panel->ExpandedWidth() - panel->CollapsedWidth();
    }
    for (size_t i = 0; i < m_panels.size(); ++i)
        m_panels[i]->SetCollapsed(collapse[i]);
}

void CKRibbonCategory::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitPanels(event->size().width());
}
