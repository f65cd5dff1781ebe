// Text boxes: font and alignment, measuring, drawing, properties and their file layouts.
#include "model/CKText.h"

#include "model/DrawResources.h"
#include "model/ModelIds.h"
#include "model/SelectionStyle.h"
#include "model/CKTextMetrics.h"
#include "platform/CArchive.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

TL_IMPLEMENT_SERIAL(CKText, CKRect, 2, true)

namespace {

// Has to match the schema in TL_IMPLEMENT_SERIAL, because Serialize sends records with any other
// non-negative number to SerializeLegacy.
constexpr int kCurrentSchema = 2;

// The face name of an old font description: 8-bit characters up to the first zero. Each byte is
// widened as a signed value, as the first program version did.
QString LegacyFaceName(const QByteArray& bytes)
{
    QString name;
    for (const char byte : bytes) {
        if (byte == 0)
            break;
        // Bytes below 0x80 keep their value, while higher ones are sign-extended: 0xE9 becomes
        // U+FFE9, not U+00E9.
        name.append(QChar(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(byte)))));
    }
    return name;
}

int AbsDifference(int a, int b)
{
    // Subtracting in 64 bits avoids overflow for corners far apart; a distance beyond the int
    // range is then limited instead of wrapping.
    return ClampToInt(std::llabs(int64_t{a} - b));
}

} // namespace

CKText::CKText() = default;

CKText::CKText(Point pressPoint)
    : CKRect(pressPoint, Rectangle), m_fontName(QStringLiteral("Arial")), m_text(QStringLiteral("Text")),
      m_textColor(0xFFA9A9A9u)
{
    // Without fill and line the base class has no visible shape to paint, leaving just the text.
    // Measure comes last because it needs the font and text set above.
    m_fillStyle = NoFill;
    m_noLine = true;
    Measure();
}

// Measure and Draw both take their font from here, so the box is measured with the font that is
// later painted. An empty font name falls back to a generic sans-serif family.
QFont CKText::CreateFont() const
{
    QFont font;
    font.setFamily(m_fontName.isEmpty() ? QStringLiteral("sans-serif") : m_fontName);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(m_fontSize);
    font.setBold((m_fontStyle & Bold) != 0);
    font.setItalic((m_fontStyle & Italic) != 0);
    font.setUnderline((m_fontStyle & Underline) != 0);
    font.setStrikeOut((m_fontStyle & StrikeOut) != 0);
    return font;
}

Qt::Alignment CKText::TextAlignment() const
{
    // Values outside 0..2 (possible in a damaged file) align near.
    Qt::Alignment flags;
    flags |= m_hAlign == Centre ? Qt::AlignHCenter : m_hAlign == Far ? Qt::AlignRight : Qt::AlignLeft;
    flags |= m_vAlign == Centre ? Qt::AlignVCenter : m_vAlign == Far ? Qt::AlignBottom : Qt::AlignTop;
    return flags;
}

// Sets only the width and height, so the top left corner stays put. Where no text metrics are
// available the previous size is kept.
void CKText::Measure()
{
    if (!CKTextMetrics::Available())
        return;
    const QRectF size = CKTextMetrics::BoundingRect(CreateFont(), m_text, int(TextAlignment() | Qt::TextWordWrap));
    // A font size from a damaged file can make the text wider than any int; the size saturates.
    const auto extent = [](qreal length) { return ClampToInt(static_cast<int64_t>(std::fmin(length + 1.0, 4e9))); };
    // The added 1.0 makes up for the truncation: a text 40.3 wide gets a box of 41, never one
    // narrower than itself. The limit of 4e9 is applied before the integer cast, which would be
    // undefined for larger values.
    m_rect.width = extent(size.width());
    m_rect.height = extent(size.height());
}

void CKText::Draw(QPainter& g, const DrawResources& res)
{
    CKRect::Draw(g, res);
    if (m_rect.IsEmpty())
        return;
    const QRectF layout = m_rect.ToQRectF();
    g.save();
    // Intersecting keeps any clip already set on the painter and also cuts off text that runs out
    // of a fixed-size box. The surrounding save and restore confine the clip to this text.
    g.setClipRect(layout, Qt::IntersectClip);
    g.setFont(CreateFont());
    g.setPen(ArgbColor(m_textColor));
    g.drawText(layout, TextAlignment() | Qt::TextWordWrap, m_text);
    g.restore();
}

void CKText::DrawSelection(QPainter& g, const SelectionStyle& style)
{
    // An auto-size box gets only the outline; its size cannot be dragged, which is also why
    // GetHandleRect reports no handles and MoveHandle does nothing.
    if (!m_autoSize)
        CKRect::DrawSelection(g, style);
    style.DrawOutline(g, m_rect);
}

void CKText::SetPlacement(const Rect& rect)
{
    if (!m_autoSize) {
        m_rect = rect;
        return;
    }
    // An auto-size box takes only the position from the rectangle and ignores an empty one
    // altogether. A fixed-size box, handled above, accepts an empty rectangle as well.
    if (rect.IsEmpty())
        return;
    m_rect.x = rect.x;
    m_rect.y = rect.y;
}

void CKText::SetDefaultGeometry()
{
    // Fits the box to its text even when auto-size is off.
    Measure();
}

void CKText::MoveHandle(Point point, int handle)
{
    if (!m_autoSize)
        CKRect::MoveHandle(point, handle);
}

bool CKText::HitTest(Point point)
{
    // The whole box hits; the pen width (truncated) widens it on every side. Computed in 64 bits
    // so that widths and positions read from a damaged file cannot overflow.
    const int64_t c = TruncatedPenWidth();
    const int64_t x = point.x(), y = point.y();
    // The left and top edges are inclusive, the right and bottom ones exclusive. With x = 10,
    // width 20 and c = 2, hits run from 8 to 31. The margin applies even when m_noLine is set.
    return x >= m_rect.x - c && x < int64_t{m_rect.x} + m_rect.width + c && y >= m_rect.y - c &&
           y < int64_t{m_rect.y} + m_rect.height + c;
}

bool CKText::GetHandleRect(Rect& out, int handle)
{
    if (!m_autoSize)
        return CKRect::GetHandleRect(out, handle);
    out = Rect();
    return false;
}

void CKText::SetTransformPoints(const PointList& points, const QTransform& matrix)
{
    if (!m_autoSize) {
        CKRect::SetTransformPoints(points, matrix);
        return;
    }
    if (points.empty())
        return;
    // Only the first point is mapped, and it becomes the top left corner. Scaling or rotating thus
    // moves an auto-size box without changing its size, which depends on the text.
    const Point origin = matrix.map(points.front());
    m_rect.x = origin.x();
    m_rect.y = origin.y();
}

bool CKText::GetProperties(PropertyList& values)
{
    bool applied = CKRect::GetProperties(values);
    // The non-short-circuit |= matters here: every entry must be offered to GetProperty, even
    // after the base class or an earlier entry has already matched.
    for (CKPropertyValue& value : values)
        applied |= GetProperty(value);
    return applied;
}

bool CKText::GetProperty(CKPropertyValue& value) const
{
    switch (value.m_id) {
    case ID_PROP_FONT_NAME:
        value.SetText(m_fontName);
        return true;
    case ID_PROP_FONT_SIZE:
        // Converting a float outside the int range is undefined, so the size is limited first. NaN
        // passes through std::clamp unchanged and needs its own test. The fraction is dropped:
        // 12.75 is reported as 12.
        value.SetInt(static_cast<int>(std::isnan(m_fontSize) ? 0.0f : std::clamp(m_fontSize, -2e9f, 2e9f)));
        return true;
    case ID_PROP_TEXT_COLOR:
        value.SetColor(m_textColor);
        return true;
    case ID_PROP_TEXT:
        value.SetText(m_text);
        return true;
    case ID_PROP_BOLD:
        value.SetBoolChecked((m_fontStyle & Bold) != 0);
        return true;
    case ID_PROP_ITALIC:
        value.SetBoolChecked((m_fontStyle & Italic) != 0);
        return true;
    case ID_PROP_UNDERLINE:
        value.SetBoolChecked((m_fontStyle & Underline) != 0);
        return true;
    case ID_PROP_STRIKEOUT:
        value.SetBoolChecked((m_fontStyle & StrikeOut) != 0);
        return true;
    case ID_PROP_AUTO_SIZE:
        value.SetBoolChecked(m_autoSize);
        return true;
    case ID_PROP_ALIGN_NEAR:
    case ID_PROP_ALIGN_CENTER:
    case ID_PROP_ALIGN_FAR:
        // The distance from the first identifier is compared with the stored code, so the three
        // identifiers must be consecutive and in the order of the codes. A stored code outside
        // 0..2 leaves all three buttons off. The vertical group below works the same way.
        value.SetBoolChecked(m_hAlign == value.m_id - ID_PROP_ALIGN_NEAR);
        return true;
    case ID_PROP_VALIGN_NEAR:
    case ID_PROP_VALIGN_CENTER:
    case ID_PROP_VALIGN_FAR:
        value.SetBoolChecked(m_vAlign == value.m_id - ID_PROP_VALIGN_NEAR);
        return true;
    case ID_PROP_FONT_GROW:
    case ID_PROP_FONT_SHRINK:
        return true; // actions: nothing to report
    default:
        return false;
    }
}

bool CKText::SetProperties(const PropertyList& values)
{
    // The base class and all entries are applied before the single measurement below, so a list
    // changing font, text and auto-size together is measured once in its final state.
    bool applied = CKRect::SetProperties(values);
    for (const CKPropertyValue& value : values)
        applied |= SetProperty(value);
    // An auto-size box follows its text at once, even when a size was just set.
    if (m_autoSize)
        Measure();
    return applied;
}

bool CKText::SetProperty(const CKPropertyValue& value)
{
    switch (value.m_id) {
    case ID_PROP_FONT_NAME:
        m_fontName = value.AsText();
        return true;
    case ID_PROP_FONT_SIZE:
        // Sizes below 6, and NaN, become 6.
        m_fontSize = value.AsFloat(6.0f, 1e37f);
        return true;
    case ID_PROP_TEXT_COLOR:
        // Taken straight from the colour field without looking at the record's type; a record
        // never given a colour supplies its default, opaque black.
        m_textColor = value.m_color;
        return true;
    case ID_PROP_TEXT:
        m_text = value.AsText();
        return true;
    case ID_PROP_BOLD:
        SetStyleBit(Bold, value.AsBool());
        return true;
    case ID_PROP_ITALIC:
        SetStyleBit(Italic, value.AsBool());
        return true;
    case ID_PROP_UNDERLINE:
        SetStyleBit(Underline, value.AsBool());
        return true;
    case ID_PROP_STRIKEOUT:
        SetStyleBit(StrikeOut, value.AsBool());
        return true;
    case ID_PROP_AUTO_SIZE:
        m_autoSize = value.AsBool();
        return true;
    // The alignment buttons work as radio groups: the button itself is the value.
    case ID_PROP_ALIGN_NEAR:
    case ID_PROP_ALIGN_CENTER:
    case ID_PROP_ALIGN_FAR:
        m_hAlign = value.m_id - ID_PROP_ALIGN_NEAR;
        return true;
    case ID_PROP_VALIGN_NEAR:
    case ID_PROP_VALIGN_CENTER:
    case ID_PROP_VALIGN_FAR:
        m_vAlign = value.m_id - ID_PROP_VALIGN_NEAR;
        return true;
    case ID_PROP_FONT_GROW:
        m_fontSize = m_fontSize > 72.0f ? 72.0f : m_fontSize + 1.0f;
        return true;
    case ID_PROP_FONT_SHRINK:
        m_fontSize = m_fontSize < 4.0f ? 4.0f : m_fontSize - 1.0f;
        return true;
    default:
        return false;
    }
}

void CKText::SetStyleBit(int bit, bool on)
{
    m_fontStyle = on ? (m_fontStyle | bit) : (m_fontStyle & ~bit);
}

void CKText::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CKRect::Serialize(ar);
        // The order and the one-byte widths must mirror the reads at the end of this method. Only
        // the low 8 bits of the style are kept.
        ar << m_textColor << m_text << m_fontName << static_cast<uint8_t>(m_fontStyle & 0xFF) << m_fontSize
           << static_cast<uint8_t>(m_hAlign) << static_cast<uint8_t>(m_vAlign) << m_autoSize;
        return;
    }
    // A record read outside a class record carries no schema (-1): it is a current one.
    const int schema = ar.GetObjectSchema();
    if (schema >= 0 && schema != kCurrentSchema) {
        SerializeLegacy(ar);
        return;
    }
    // In MFC, GetObjectSchema hands the number out once and then resets it to -1. Putting it back
    // lets the base class find the same schema when it reads its own part.
    ar.SetObjectSchema(schema);
    CKRect::Serialize(ar);
    uint8_t style = 0, hAlign = 0, vAlign = 0;
    ar >> m_textColor >> m_text >> m_fontName >> style >> m_fontSize >> hAlign >> vAlign >> m_autoSize;
    // The bytes are taken over unchecked; TextAlignment copes with odd alignment codes. No
    // measuring follows, so the size that was read stands even for an auto-size box.
    m_fontStyle = style;
    m_hAlign = hAlign;
    m_vAlign = vAlign;
}

void CKText::SerializeLegacy(CArchive& ar)
{
    int32_t a = 0, b = 0, c = 0, d = 0, height = 0, weight = 0;
    uint32_t textColor = 0;
    ar >> a >> b >> c >> d >> textColor >> height;
    ar.Skip(3 * 4); // width, escapement, orientation
    ar >> weight;
    uint8_t italic = 0, underline = 0, strikeOut = 0;
    ar >> italic >> underline >> strikeOut;
    ar.Skip(5); // character set, precisions, quality, pitch and family
    // All 32 bytes are consumed however short the name is, since the text begins right after them.
    m_fontName = LegacyFaceName(ar.ReadBytes(32));
    ar >> m_text;

    // The vertical coordinate comes first in each stored corner: 10, 20, 40, 100 gives x = 20, y =
    // 10, width 80 and height 30. The corners may be in either order.
    m_rect = Rect(std::min(b, d), std::min(a, c), AbsDifference(d, b), AbsDifference(c, a));
    m_textColor = FromLegacyColor(textColor);
    // Converts pixels at 96 per inch to points, ignoring the sign: a height of -16 gives 12
    // points.
    m_fontSize = std::fabs(static_cast<float>(height)) / 96.0f * 72.0f;
    // 400 is the normal weight of a Windows font description, so 400 stays regular and 700 becomes
    // bold.
    const bool heavy = weight > 400;
    m_fontStyle = italic ? (heavy ? Bold | Italic : Italic) : (heavy ? Bold : 0);
    m_fontStyle |= (underline ? Underline : 0) | (strikeOut ? StrikeOut : 0);
    m_hAlign = Centre;
    m_vAlign = Centre;
    // The old record holds none of these attributes, so fixed values replace the black ones of an
    // object built for loading. The fill and line colours stay unseen until fill or line is
    // switched on.
    m_fillColor = 0xFF7FFFD4u;
    m_lineColor = 0xFF808080u;
    m_shape = Rectangle;
    m_penWidth = 2.0f;
    m_dashStyle = 0;
    m_fillStyle = NoFill;
    m_noLine = true;
    m_autoSize = true;
    // Runs last because it depends on the font, style and text just set. It replaces the stored
    // width and height, which survive only where no text metrics are available.
    Measure();
}
