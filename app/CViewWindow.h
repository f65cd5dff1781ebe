// A plain main window around one net view: a tool bar with the editing tools and the zoom
// commands, the view, and a status line with the zoom. It stands in for the main frame until the
// ribbon exists.
#pragma once

#include <QMainWindow>

#include <memory>

class CTessellorDoc;
class CTessellorView;
class QAction;
class QLabel;

class CViewWindow : public QMainWindow {
    Q_OBJECT
public:
    // Shows the document, which the window owns from now on.
    explicit CViewWindow(std::unique_ptr<CTessellorDoc> document, QWidget* parent = nullptr);
    ~CViewWindow() override;

    CTessellorView* GetView() const { return m_view; }
    CTessellorDoc* GetDocument() const { return m_document.get(); }
    // Brings every action's enabled and checked state in line with its command's update rule.
    void UpdateCommandStates();

private:
    QAction* AddCommand(const QString& text, int id, bool checkable, const QKeySequence& shortcut = {});
    void UpdateTitle();

    std::unique_ptr<CTessellorDoc> m_document;
    CTessellorView* m_view = nullptr;
    QLabel* m_zoomLabel = nullptr;
    std::vector<QAction*> m_commands;
};
