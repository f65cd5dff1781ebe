// The windows manager: every open document window in a list, with buttons to activate, save or
// close the chosen ones.
#pragma once

#include <QDialog>

class CMainFrame;
class QListWidget;
class QPushButton;

class CWindowsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWindowsDialog(CMainFrame* frame);

    QListWidget* GetList() const { return m_list; }

private:
    void Fill();
    void UpdateButtons();
    void OnActivate();
    void OnSave();
    void OnCloseWindows();

    CMainFrame* m_frame;
    QListWidget* m_list;
    QPushButton* m_activate;
    QPushButton* m_save;
    QPushButton* m_close;
};
