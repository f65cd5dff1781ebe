/*
 * Mirrors the step history of a document's simulation in a table by polling: a timer calls
 * Refresh, which rebuilds the rows only when the history's revision differs from m_shownRevision.
 * Stepping back goes to the simulation and then refreshes at once, while export reads the history
 * directly. The status line is shared by Refresh and ExportCsv, so the later of the two messages
 * stands.
 */
#include "app/CHistoryPane.h"

#include "document/CTessellorDoc.h"
#include "platform/CSafeFileWriter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the pane looks for new steps; steps come at most every few hundred milliseconds
// in an animated run.
constexpr int RefreshInterval = 200; // ms

} // namespace

CHistoryPane::CHistoryPane(QWidget* parent)
    : QWidget(parent),
      m_status(new QLabel(this)),
      m_table(new QTableWidget(0, 3, this)),
      m_stepBack(new QPushButton(tr("Step &Back"), this)),
      m_export(new QPushButton(tr("Export &CSV..."), this)),
      m_timer(new QTimer(this))
{
    m_status->setAccessibleName(tr("History status"));
    m_table->setHorizontalHeaderLabels({tr("Step"), tr("Time (ms)"), tr("Fired")});
    m_table->setAccessibleName(tr("Steps of the token game"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_stepBack->setAccessibleName(tr("Step back"));
    m_stepBack->setToolTip(tr("Go back to the marking before the last single step or fired transition"));
    m_export->setAccessibleName(tr("Export the history as CSV"));
    m_export->setToolTip(tr("Write the steps as comma-separated values"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_stepBack);
    buttons->addWidget(m_export);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(m_stepBack, &QPushButton::clicked, this, [this] { StepBack(); });
    connect(m_export, &QPushButton::clicked, this, &CHistoryPane::OnExport);
    connect(m_timer, &QTimer::timeout, this, &CHistoryPane::Refresh);
    m_timer->start(RefreshInterval);
    // Fills in the status and disables the buttons now instead of at the first tick.
    Refresh();
}

// The pointer is read at every tick, so the caller must set another document or null before the
// old one is destroyed.
void CHistoryPane::SetDocument(CTessellorDoc* document)
{
    if (document == m_document)
        return;
    m_document = document;
    // Two documents can have the same revision, say 3; without this reset the rows of the old one
    // would stay.
    m_shownRevision = ~uint64_t(0);
    Refresh();
}

void CHistoryPane::Refresh()
{
    // Done before the revision check, so the buttons follow the simulation even when the rows need
    // no rebuilding.
    UpdateButtons();
    if (!m_document) {
        m_table->setRowCount(0);
        m_status->setText(tr("No document"));
        m_shownRevision = ~uint64_t(0);
        return;
    }
    const CKStepHistory& history = m_document->Simulation().History();
    if (history.Revision() == m_shownRevision)
        return;
    m_shownRevision = history.Revision();
    const auto& entries = history.Entries();
    m_table->setRowCount(int(entries.size()));
    int row = 0;
    for (const CKStepHistory::Entry& entry : entries) {
        const QString fired = entry.fired.isEmpty() ? tr("(none)") : entry.fired.join(QStringLiteral(", "));
        const QString cells[] = {QString::number(entry.step), QString::number(entry.time), fired};
        for (int column = 0; column < 3; ++column) {
            // setRowCount keeps the items of rows that remain, so only new rows have null cells
            // here; the table owns the items it is given.
            QTableWidgetItem* item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, column, item);
            }
            item->setText(cells[column]);
        }
        ++row;
    }
    if (row > 0)
        m_table->scrollToBottom();
    m_status->setText(m_document->Simulation().IsRunning() ? tr("%n step(s) shown", nullptr, row)
                                                            : tr("The token game is off"));
}

void CHistoryPane::UpdateButtons()
{
    m_stepBack->setEnabled(m_document && m_document->Simulation().CanStepBack());
    m_export->setEnabled(m_document && !m_document->Simulation().History().Entries().empty());
}

// Returns false without a document or when the simulation refuses; the refresh spares the user the
// wait for the next tick.
bool CHistoryPane::StepBack()
{
    const bool done = m_document && m_document->Simulation().StepBack();
    Refresh();
    return done;
}

bool CHistoryPane::ExportCsv(const QString& path)
{
    if (!m_document)
        return false;
    CSafeFileWriter writer(path);
    // The text comes from the history and not from the table, so steps added since the last
    // refresh are included.
    if (!writer.Write(m_document->Simulation().History().ToCsv().toUtf8())) {
        m_status->setText(tr("Could not write %1: %2").arg(path, writer.ErrorString()));
        return false;
    }
    // This message stays until the revision or the document changes, since Refresh returns early
    // before that.
    m_status->setText(tr("Written to %1").arg(path));
    return true;
}

void CHistoryPane::OnExport()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export History"), QString(), tr("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled. The result can be ignored because ExportCsv
    // puts success or a failed write in the status line.
    if (!path.isEmpty())
        ExportCsv(path);
}
