/*
 * Stepping parses the shown text, clamps the result and writes it back through SetText, so the
 * line edit's text is the only place the value lives. Validation checks characters but not the
 * range. The stepped signal goes out after the new text is in, so a listener can read it with
 * GetText.
 */
#include "app/ribbon/CKSpinEdit.h"

#include <QLineEdit>

#include <algorithm>

CKSpinEdit::CKSpinEdit(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), m_minimum(minimum), m_maximum(maximum)
{
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

QString CKSpinEdit::GetText() const
{
    return lineEdit()->text().trimmed();
}

void CKSpinEdit::SetText(const QString& text)
{
    // Blocked so that nothing connected to the line edit takes this for typing.
    lineEdit()->blockSignals(true);
    lineEdit()->setText(text);
    lineEdit()->setModified(false);
    lineEdit()->blockSignals(false);
    update();
}

void CKSpinEdit::stepBy(int steps)
{
    bool ok = false;
    const qint64 current = GetText().toLongLong(&ok);
    const qint64 start = ok ? current : m_minimum;
    // The 64-bit sum cannot overflow; with a range of 0 to 100, 500 steps down to 100 and empty
    // text steps up to 1.
    const qint64 next = std::clamp<qint64>(start + steps, m_minimum, m_maximum);
    SetText(QString::number(next));
    lineEdit()->selectAll();
    Q_EMIT stepped();
}

QValidator::State CKSpinEdit::validate(QString& input, int&) const
{
    // Digits with an optional sign; anything else is refused while typing.
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (!c.isDigit() && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))) && !c.isSpace())
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CKSpinEdit::stepEnabled() const
{
    if (isReadOnly() || !isEnabled())
        return StepNone;
    bool ok = false;
    const qint64 current = GetText().toLongLong(&ok);
    if (!ok)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (current < m_maximum)
        enabled |= StepUpEnabled;
    if (current > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}
