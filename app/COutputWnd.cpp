/*
 * Keeps report tabs in a dock and uses the tab widget itself as the record of which tabs exist.
 * AddTab hands out the pointer that later relabel, activate and remove calls pass back. Those
 * calls look the pointer up first, so a tab the pane does not hold is left alone. After a
 * successful RemoveTab the pointer is dead and must not be used again.
 */
#include "app/COutputWnd.h"

#include "app/AppIds.h"
#include "app/COutputWndTab.h"

#include <QTabBar>
#include <QTabWidget>

COutputWnd::COutputWnd(QWidget* parent) : QDockWidget(tr("Output"), parent)
{
    // QMainWindow saves and restores a dock's place under its object name, so changing the name
    // loses the layout stored under the old one.
    setObjectName(QStringLiteral("pane%1").arg(AppId::ID_VIEW_OUTPUTWND));
    setAccessibleName(tr("Output"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(false);
    m_tabs->setAccessibleName(tr("Simulation reports"));
    setWidget(m_tabs);
}

COutputWndTab* COutputWnd::AddTab(const QString& title)
{
    auto* tab = new COutputWndTab(this, m_tabs);
    tab->setAccessibleName(tr("Output of %1").arg(title));
    const int index = m_tabs->addTab(tab, title);
    m_tabs->setTabToolTip(index, title);
    m_tabs->setCurrentIndex(index);
    return tab;
}

bool COutputWnd::RemoveTab(COutputWndTab* tab)
{
    const int index = m_tabs->indexOf(tab);
    if (index < 0)
        return false;
    // removeTab takes the page out of the widget but leaves it alive; the delete is what frees it.
    m_tabs->removeTab(index);
    delete tab;
    return true;
}

void COutputWnd::RelabelTab(COutputWndTab* tab, const QString& title)
{
    const int index = m_tabs->indexOf(tab);
    if (index < 0)
        return;
    m_tabs->setTabText(index, title);
    m_tabs->setTabToolTip(index, title);
    tab->setAccessibleName(tr("Output of %1").arg(title));
}

void COutputWnd::ActivateTab(COutputWndTab* tab)
{
    if (m_tabs->indexOf(tab) >= 0)
        m_tabs->setCurrentWidget(tab);
}

int COutputWnd::GetTabCount() const
{
    return m_tabs->count();
}

COutputWndTab* COutputWnd::GetTab(int index) const
{
    return qobject_cast<COutputWndTab*>(m_tabs->widget(index));
}

QString COutputWnd::GetTabLabel(int index) const
{
    return m_tabs->tabText(index);
}

COutputWndTab* COutputWnd::GetCurrentTab() const
{
    return qobject_cast<COutputWndTab*>(m_tabs->currentWidget());
}

void COutputWnd::ShowAndActivate()
{
    show();
    raise();
    if (QWidget* current = m_tabs->currentWidget())
        current->setFocus(Qt::OtherFocusReason);
    else
        m_tabs->setFocus(Qt::OtherFocusReason);
}
