// One document's tab in the output pane: a read-only text that shows the latest report of the
// document's simulation. Reports replace the whole text and are scrolled to their last line.
// The erase command (the Delete key while the tab has the focus) empties it; there is no
// context menu.
#pragma once

#include "simulation/CKOutputTab.h"

#include <QPlainTextEdit>

class COutputWnd;

class COutputWndTab : public QPlainTextEdit, public CKOutputTab {
    Q_OBJECT
public:
    COutputWndTab(COutputWnd* pane, QWidget* parent = nullptr);

    QString GetText() const { return toPlainText(); }
    // The erase command: clears the whole text.
    void OnEditClear() { clear(); }

    // CKOutputTab.
    void ShowText(const QString& text) override;
    void Activate() override;
    void SetLabel(const QString& label) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    COutputWnd* m_pane;
};
