// Lets the user type the text of a selected text box directly over it in the net view. The
// editor lives with the view; its edit window exists only while editing, and every way of
// closing it (focus leaving, Esc, the selection being cleared) applies the text to the selection.
#pragma once

#include <QFont>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>

class CTessellorView;


class CInplaceEdit : public QObject {
public:
    explicit CInplaceEdit(CTessellorView* view);
    ~CInplaceEdit() override;

    // Opens the editor over the single selected object; false unless it is a text box.
    bool BeginEdit();
    // Closes the edit window, applying its text; nothing when it is not open.
    void EndEdit();
    bool IsEditing() const { return m_edit != nullptr; }
    QPlainTextEdit* GetEditWindow() const { return m_edit; }

    int m_margin = 1;
    bool m_autoGrow = true;
    QFont m_font;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged();

    CTessellorView* m_view;
    QPointer<QPlainTextEdit> m_edit;
    bool m_closing = false;
};
