// The history pane: the steps of the active document's token game, one row each with its
// number, time and the transitions that fired; a button that steps back to the marking before
// the last single step or fired transition; and export of the rows as CSV.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

class CTessellorDoc;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class CHistoryPane : public QWidget {
    Q_OBJECT
public:
    explicit CHistoryPane(QWidget* parent = nullptr);

    // The document whose steps are shown; null for none.
    void SetDocument(CTessellorDoc* document);
    CTessellorDoc* GetDocument() const { return m_document; }

    // Shows the steps again when they changed since the last time.
    void Refresh();
    bool StepBack();
    // Writes the rows as CSV; false with the reason in the status line when it failed.
    bool ExportCsv(const QString& path);

    QTableWidget* Table() const { return m_table; }

private:
    void OnExport();
    void UpdateButtons();

    CTessellorDoc* m_document = nullptr;
    uint64_t m_shownRevision = ~uint64_t(0);
    QLabel* m_status;
    QTableWidget* m_table;
    QPushButton* m_stepBack;
    QPushButton* m_export;
    QTimer* m_timer;
};
