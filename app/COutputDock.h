// The output pane of the plain program window: a dock with one read-only text that shows the
// latest simulation report of the window's document.
#pragma once

#include "simulation/CKOutputTab.h"

#include <QDockWidget>

class QPlainTextEdit;

class COutputDock : public QDockWidget, public CKOutputTab {
    Q_OBJECT
public:
    explicit COutputDock(QWidget* parent = nullptr);

    QString GetText() const;
    QPlainTextEdit* GetTextBox() const { return m_text; }

    // CKOutputTab.
    void ShowText(const QString& text) override;
    void Activate() override;
    void SetLabel(const QString& label) override;

private:
    QPlainTextEdit* m_text;
};
