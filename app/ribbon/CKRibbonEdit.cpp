/*
 * Builds one ribbon field, either a plain line edit or a spin edit, and decides when its text
 * counts as a command. Typing sets a flag, and the end of editing sends the command if that flag
 * is set; showing a value from code clears it. A spin step sends at once, whatever the flag says.
 * The signal carries just the id, so the receiver reads the text back through GetText.
 */
#include "app/ribbon/CKRibbonEdit.h"

#include "app/ribbon/CKSpinEdit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

CKRibbonEdit::CKRibbonEdit(int id, int width, const QString& label, const QIcon& icon, Spin spin, QWidget* parent)
    : QWidget(parent), m_id(id)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(4);
    QLabel* buddy = nullptr;
    if (!icon.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(QSize(16, 16)));
        layout->addWidget(picture);
    }
    if (!label.isEmpty()) {
        buddy = new QLabel(label, this);
        layout->addWidget(buddy);
    }
    QWidget* field;
    // One of m_spin and m_line is set here and the other stays null; the accessors below rely on
    // that.
    if (spin.minimum != spin.maximum) {
        m_spin = new CKSpinEdit(spin.minimum, spin.maximum, this);
        connect(m_spin, &CKSpinEdit::stepped, this, [this] { Q_EMIT commandRequested(m_id); });
        connect(m_spin, &QAbstractSpinBox::editingFinished, this, &CKRibbonEdit::Commit);
        field = m_spin;
        // The spin buttons take some of the width the edit is given.
        width += 18;
    } else {
        m_line = new QLineEdit(this);
        connect(m_line, &QLineEdit::editingFinished, this, &CKRibbonEdit::Commit);
        field = m_line;
    }
    // Typing, not showing a value, makes a change worth sending.
    connect(GetLineEdit(), &QLineEdit::textEdited, this, [this] { m_edited = true; });
    field->setFixedWidth(width);
    field->setObjectName(QString::number(id));
    layout->addWidget(field);
    if (buddy)
        buddy->setBuddy(field);
    setFocusProxy(field);
}

QLineEdit* CKRibbonEdit::GetLineEdit() const
{
    return m_line ? m_line : m_spin->findChild<QLineEdit*>();
}

QWidget* CKRibbonEdit::GetField() const
{
    return m_spin ? static_cast<QWidget*>(m_spin) : m_line;
}

QString CKRibbonEdit::GetText() const
{
    return m_spin ? m_spin->GetText() : m_line->text().trimmed();
}

void CKRibbonEdit::SetText(const QString& text)
{
    SetTextQuietly(text);
    Q_EMIT textShown(m_id, text);
}

void CKRibbonEdit::SetTextQuietly(const QString& text)
{
    // A value shown while the user is typing drops the pending edit, so leaving the field later
    // sends nothing.
    m_edited = false;
    if (m_spin) {
        m_spin->SetText(text);
    } else {
        m_line->setText(text);
        m_line->setModified(false);
        // setText leaves the cursor at the end; moving it back shows the beginning of a text too
        // long for the field.
        m_line->setCursorPosition(0);
    }
}

void CKRibbonEdit::Commit()
{
    // Only typing is a change: passing through the field with the keyboard sends nothing, so a
    // mixed selection's blank field never overwrites the objects.
    if (!m_edited)
        return;
    // Cleared before the signal, so Enter followed by loss of focus sends one command, not two.
    m_edited = false;
    Q_EMIT commandRequested(m_id);
}
