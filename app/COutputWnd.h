// The dockable pane "Output": one tab per open document, each showing that document's latest
// simulation report. Tabs sit at the bottom of the pane and are labelled with the documents'
// titles; the document template adds and removes them with the documents.
#pragma once

#include <QDockWidget>

class COutputWndTab;
class QTabWidget;

class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputWnd(QWidget* parent = nullptr);

    // A new tab labelled with the title, made the current one.
    COutputWndTab* AddTab(const QString& title);
    // Removes and destroys the tab; false when it is not one of this pane's tabs.
    bool RemoveTab(COutputWndTab* tab);
    void RelabelTab(COutputWndTab* tab, const QString& title);
    void ActivateTab(COutputWndTab* tab);

    QTabWidget* GetTabControl() const { return m_tabs; }
    int GetTabCount() const;
    COutputWndTab* GetTab(int index) const;
    QString GetTabLabel(int index) const;
    COutputWndTab* GetCurrentTab() const;

    // Shows the pane (docked back where it was, or floating) and gives it the focus.
    void ShowAndActivate();

private:
    QTabWidget* m_tabs;
};
