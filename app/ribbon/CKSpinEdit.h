// A text field with spin buttons. Unlike QSpinBox it keeps whatever text it is given (an empty
// text for a mixed selection, a number outside the spin range): only the buttons and the arrow
// keys are held to the range. Screen readers see it as a spin box.
#pragma once

#include <QAbstractSpinBox>

class CKSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    CKSpinEdit(int minimum, int maximum, QWidget* parent = nullptr);

    QString GetText() const;
    // Shows the text without reporting an edit.
    void SetText(const QString& text);
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

Q_SIGNALS:
    // A spin button or arrow key changed the number.
    void stepped();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_minimum;
    int m_maximum;
};
