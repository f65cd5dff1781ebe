// In-place editing of a text box's text.
#include "view/CInplaceEdit.h"

#include "model/CKDrawObject.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"
#include "view/ViewIds.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <limits>

namespace {

// Places a plain text editor over the single selected object and writes the typed text back
// through the select tool. BeginEdit reads the object's text and font as a property list, whose
// positions the enum names, and opens the window. While it is open, the event filter watches the
// editor and the viewport for reasons to close it, and OnTextChanged resizes it. EndEdit takes the
// window down before it applies the text, so the object changes when editing ends and not at each
// key.
enum Entry { TextEntry, FontNameEntry, FontSizeEntry, BoldEntry, ItalicEntry, UnderlineEntry, StrikeOutEntry,
             AutoSizeEntry };
using namespace ViewIds;

// The order must match Entry, because BeginEdit fills the list from this array and the values are
// then read by Entry position.
constexpr int EntryIds[] = {ID_PROP_TEXT,        ID_PROP_FONT_NAME,      ID_PROP_FONT_SIZE,      ID_PROP_BOLD,
                            ID_PROP_ITALIC, ID_PROP_UNDERLINE, ID_PROP_STRIKEOUT, ID_PROP_AUTO_SIZE};
constexpr int TextId = ID_PROP_TEXT;
constexpr int EditorMargin = 5;
// The font sizes the editor is drawn with; text boxes from damaged files may ask for any size,
// and glyphs of astronomical sizes would stall the text layout.
constexpr float SmallestEditorPoints = 0.1f;
constexpr float LargestEditorPoints = 1000.0f;
// Keeps the window geometry inside what a widget accepts, whatever the margin.
constexpr qint64 LargestCoordinate = QWIDGETSIZE_MAX / 2;

// Callers add their margins in 64 bits before calling this, so the sum cannot overflow before it
// is clamped.
int Bounded(qint64 value)
{
    return int(std::clamp<qint64>(value, -LargestCoordinate, LargestCoordinate));
}

QFont EditorFont(const PropertyList& values)
{
    QFont font(values[FontNameEntry].AsText());
    font.setStyleHint(QFont::SansSerif);
    const float size = values[FontSizeEntry].AsFloat(1e-37f, 1e37f);
    // Qt accepts only point sizes above zero, which the lower limit guarantees.
    font.setPointSizeF(std::clamp(size, SmallestEditorPoints, LargestEditorPoints));
    font.setBold(values[BoldEntry].AsBool());
    font.setItalic(values[ItalicEntry].AsBool());
    font.setUnderline(values[UnderlineEntry].AsBool());
    font.setStrikeOut(values[StrikeOutEntry].AsBool());
    return font;
}

} // namespace

CInplaceEdit::CInplaceEdit(CTessellorView* view) : m_view(view) {}

CInplaceEdit::~CInplaceEdit()
{
    // The view and its select tool are going away: nothing is left to apply the text to.
    if (m_edit) {
        // The filter and the signal go first, so that events sent while the window is destroyed
        // cannot call back into this half-destroyed object.
        m_edit->removeEventFilter(this);
        m_edit->disconnect(this);
        delete m_edit.data();
    }
    if (m_view)
        m_view->viewport()->removeEventFilter(this);
}

bool CInplaceEdit::BeginEdit()
{
    const DrawObjectList& selection = m_view->GetSelectTool()->GetSelection();
    if (selection.size() != 1 || m_edit)
        return false;
    PropertyList values;
    for (int id : EntryIds)
        values.emplace_back(id);
    CKDrawObject* object = selection.front();
    // An object that cannot supply all the listed properties is not a text box, and nothing has
    // been opened yet.
    if (!object->GetProperties(values))
        return false;

    // The font size doubles as the spare room to the right and below. With size 12, a box from x =
    // 100 to 300 in the window gets an editor from 95 to 312.
    m_margin = values[FontSizeEntry].AsInt(1, std::numeric_limits<int>::max());
    Rect bounds;
    object->GetBounds(bounds, false);
    Rect client = bounds;
    m_view->LogicalToClient(client);
    const QPoint topLeft(Bounded(qint64(client.x) - EditorMargin), Bounded(qint64(client.y) - EditorMargin));
    const QPoint bottomRight(Bounded(qint64(client.Right()) + m_margin), Bounded(qint64(client.Bottom()) + m_margin));

    auto* edit = new QPlainTextEdit(m_view->viewport());
    edit->setObjectName(QStringLiteral("inplaceEdit"));
    edit->setFrameShape(QFrame::Box);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clamping can bring both corners of a far-off box to the same coordinate, so at least one
    // pixel is kept.
    edit->setGeometry(QRect(topLeft, QSize(std::max(1, bottomRight.x() - topLeft.x()),
                                           std::max(1, bottomRight.y() - topLeft.y()))));
    m_font = EditorFont(values);
    m_autoGrow = values[AutoSizeEntry].AsBool();
    edit->setFont(m_font);
    // Set before textChanged is connected, so the first text does not resize the editor; it keeps
    // the size of the box until the user types.
    edit->setPlainText(values[TextEntry].AsText());
    edit->moveCursor(QTextCursor::End);
    m_edit = edit;

    connect(edit, &QPlainTextEdit::textChanged, this, &CInplaceEdit::OnTextChanged);
    edit->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

void CInplaceEdit::EndEdit()
{
    if (!m_edit || m_closing)
        return;
    m_closing = true;
    QPlainTextEdit* edit = m_edit;
    // From here on IsEditing is false and a nested EndEdit returns at once, even while the
    // property is being applied.
    m_edit = nullptr;
    const QString text = edit->toPlainText();
    edit->removeEventFilter(this);
    edit->disconnect(this);
    m_view->viewport()->removeEventFilter(this);
    edit->hide();
    // The window may be in the middle of delivering the event that closes it.
    edit->deleteLater();

    CKPropertyValue value(TextId);
    value.SetText(text);
    // The text goes to whatever is selected now, so the editor has to close before the selection
    // changes.
    m_view->GetSelectTool()->ApplyProperty(value);
    m_font = QFont();
    m_closing = false;
}

void CInplaceEdit::OnTextChanged()
{
    if (!m_edit || !m_autoGrow)
        return;
    const QFontMetrics metrics(m_edit->font());
    // The current width is the wrapping limit, while the height is practically unlimited, so long
    // text grows downwards.
    const QRect room(0, 0, m_edit->width(), std::numeric_limits<int>::max() / 2);
    const QRect measured = metrics.boundingRect(room, Qt::TextWordWrap, m_edit->toPlainText());
    m_edit->resize(Bounded(qint64(measured.width()) + m_margin), Bounded(qint64(measured.height()) + m_margin));
}

bool CInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            EndEdit();
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Esc keeps the typed text like the other ways of closing; returning true stops the
            // key from reaching the editor.
            EndEdit();
            return true;
        }
    } else if (m_edit && watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press elsewhere in the view takes the focus from the editor before the press acts.
        EndEdit();
    }
    // Focus loss and mouse presses are passed on after the edit ends, so the press still acts in
    // the view.
    return QObject::eventFilter(watched, event);
}
