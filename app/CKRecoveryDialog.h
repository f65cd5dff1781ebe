// Offers the nets recovered from a session that ended without saving: one row per copy with its
// title, original file (or, never saved, the file it was imported from) and the time of the
// copy, each to be restored or discarded. "Decide
// Later" keeps every copy for the next start.
#pragma once

#include "app/CKAutosave.h"

#include <QDialog>

#include <vector>

class QTableWidget;

class CKRecoveryDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { Restore = 0, Discard = 1, Keep = 2 };

    CKRecoveryDialog(const std::vector<CKAutosave::Recovered>& copies, QWidget* parent = nullptr);

    // The choice for each copy, in the order given; every copy is kept when the dialog was
    // closed without deciding.
    std::vector<Choice> Choices() const;
    // Sets the choice of one row (the row's own control does the same).
    void SetChoice(int row, Choice choice);

private:
    QTableWidget* m_table;
    size_t m_count;
};
