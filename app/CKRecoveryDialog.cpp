/*
 * Builds a table with one row per recovered copy and turns its combo boxes into a list of
 * decisions. The constructor lays the rows out in the order of the vector it is given, and Choices
 * reads them back in that order, so the caller matches copies and choices by index. The decisions
 * live in the combo boxes alone, and SetChoice changes them there as a user would. They count only
 * once the dialog was accepted.
 */
#include "app/CKRecoveryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { TitleColumn, PathColumn, TimeColumn, ChoiceColumn, ColumnCount };

// Where the net came from: its own file, or for one never saved the file it was imported from.
QString Source(const CKAutosave::Recovered& copy)
{
    if (!copy.originalPath.isEmpty())
        return QDir::toNativeSeparators(copy.originalPath);
    if (!copy.importedFrom.isEmpty())
        return CKRecoveryDialog::tr("(never saved) imported from %1").arg(QDir::toNativeSeparators(copy.importedFrom));
    return CKRecoveryDialog::tr("(never saved)");
}

} // namespace

// Just the number of copies is kept, so the vector need not outlive the constructor.
CKRecoveryDialog::CKRecoveryDialog(const std::vector<CKAutosave::Recovered>& copies, QWidget* parent)
    : QDialog(parent), m_count(copies.size())
{
    setWindowTitle(tr("Recover Unsaved Nets"));
    setAccessibleName(tr("Recover unsaved nets"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Tessellor ended without saving these nets. Restore each to open it again, "
                                "or discard it."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_table = new QTableWidget(int(copies.size()), ColumnCount, this);
    m_table->setObjectName(QStringLiteral("recoveryTable"));
    m_table->setAccessibleName(tr("Recovered nets"));
    m_table->setHorizontalHeaderLabels({tr("Net"), tr("Original file"), tr("Saved"), tr("Action")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // The path column takes whatever width the other columns leave. resizeColumnsToContents below
    // fits those others to their text.
    m_table->horizontalHeader()->setSectionResizeMode(PathColumn, QHeaderView::Stretch);
    const QLocale locale;
    for (int row = 0; row < int(copies.size()); ++row) {
        const CKAutosave::Recovered& copy = copies[size_t(row)];
        m_table->setItem(row, TitleColumn, new QTableWidgetItem(copy.title));
        auto* path = new QTableWidgetItem(Source(copy));
        // A path too long for its column is cut short on display, and the tool tip still gives it
        // whole.
        path->setToolTip(path->text());
        m_table->setItem(row, PathColumn, path);
        m_table->setItem(row, TimeColumn,
                         new QTableWidgetItem(locale.toString(copy.saved.toLocalTime(), QLocale::ShortFormat)));
        auto* choice = new QComboBox(m_table);
        // The enum value travels as item data, so reading a choice back depends neither on the
        // translated text nor on the item's position. The first item added becomes the current
        // one, which makes Restore the preset.
        choice->addItem(tr("Restore"), Restore);
        choice->addItem(tr("Discard"), Discard);
        choice->setAccessibleName(tr("Action for %1").arg(copy.title));
        m_table->setCellWidget(row, ChoiceColumn, choice);
    }
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    apply->setAccessibleName(tr("Restore or discard the nets as chosen"));
    apply->setDefault(true);
    QPushButton* later = buttons->addButton(tr("Decide Later"), QDialogButtonBox::RejectRole);
    later->setAccessibleName(tr("Keep every recovered net for the next start"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 300);
}

void CKRecoveryDialog::SetChoice(int row, Choice choice)
{
    // A row outside the table has no cell widget, the cast then yields null and the call does
    // nothing.
    if (auto* box = qobject_cast<QComboBox*>(m_table->cellWidget(row, ChoiceColumn)))
        box->setCurrentIndex(box->findData(int(choice)));
}

std::vector<CKRecoveryDialog::Choice> CKRecoveryDialog::Choices() const
{
    // Starting from Keep covers a dialog that was rejected, closed or not yet run. Accepted rows
    // are overwritten below.
    std::vector<Choice> choices(m_count, Keep);
    if (result() != QDialog::Accepted)
        return choices;
    for (int row = 0; row < int(m_count); ++row)
        if (auto* box = qobject_cast<QComboBox*>(m_table->cellWidget(row, ChoiceColumn)))
            choices[size_t(row)] = Choice(box->currentData().toInt());
    return choices;
}
