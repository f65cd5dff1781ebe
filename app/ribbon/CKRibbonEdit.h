// An edit box of the ribbon: an optional picture and label, then the field, with spin buttons
// when it has a spin range. Enter, leaving the field after typing, and each spin step send the
// command; the ribbon sends the text (GetText) with it.
//
// Showing a value in a plain edit shows it in every other edit with the same command (a copy on
// the quick access toolbar, for instance); a CRibbonEdit leaves that to the caller.
#pragma once

#include <QWidget>

class CKSpinEdit;
class QLabel;
class QLineEdit;

class CKRibbonEdit : public QWidget {
    Q_OBJECT
public:
    struct Spin {
        int minimum = 0;
        int maximum = 0;
    };

    // No spin range when spin.minimum == spin.maximum.
    CKRibbonEdit(int id, int width, const QString& label, const QIcon& icon, Spin spin, QWidget* parent = nullptr);

    int GetId() const { return m_id; }
    QString GetText() const;
    // Shows the text; copies reports whether the edits with the same command show it too.
    virtual void SetText(const QString& text);
    void SetTextQuietly(const QString& text);
    CKSpinEdit* GetSpinEdit() const { return m_spin; }
    QLineEdit* GetLineEdit() const;
    QWidget* GetField() const;

Q_SIGNALS:
    void commandRequested(int id);
    // The text was shown and is to be shown in the other edits with this command too.
    void textShown(int id, const QString& text);

private:
    void Commit();

    int m_id;
    CKSpinEdit* m_spin = nullptr;
    QLineEdit* m_line = nullptr;
    bool m_edited = false; // typed into since the value was last shown or sent
};
