// Conversions and the copy and mixed-check rules of the typed property values.
#include "model/CKPropertyValue.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The digits of a leading decimal number after optional spaces and sign, as the C runtime's
// text-to-number functions read them; trailing text is ignored.
std::string LeadingNumber(const QString& text)
{
    // Only leading white space is removed; the sign and any trailing text are left to the callers.
    std::string s = text.toLatin1().toStdString();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || (s[start] >= '\t' && s[start] <= '\r')))
        ++start;
    return s.substr(start);
}

// Reads up to the first character that is not a digit: "-12px" gives -12, and text without leading
// digits gives 0.
int TextToInt(const QString& text)
{
    const std::string s = LeadingNumber(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        negative = s[pos++] == '-';
    // Accumulate as a wide value and saturate, so an over-long number cannot overflow.
    long long value = 0;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
        value = value * 10 + (s[pos] - '0');
        // The cap is one above the largest int so that the smallest int, -2147483648, stays
        // reachable; the positive case is lowered after the sign is applied. Capping at each digit
        // also keeps the next multiplication in range.
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

float TextToFloat(const QString& text)
{
    const std::string s = LeadingNumber(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    bool negative = false;
    // std::from_chars does not accept a leading plus, so the sign is taken off by hand.
    if (first != last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';
    // std::from_chars would accept a minus here, and "--5" would then become 5.
    if (first != last && (*first == '+' || *first == '-'))
        return 0.0f; // a second sign is not a number
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; tell them apart by the
        // exponent's sign, as the runtime's conversion would give infinity or zero.
        const std::string number(first, end);
        // For example "1e999" becomes infinity and "1e-999" becomes zero.
        value = number.find("e-") != std::string::npos || number.find("E-") != std::string::npos
                    ? 0.0
                    : HUGE_VAL;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return static_cast<float>(negative ? -value : value);
}

} // namespace

CKPropertyValue::CKPropertyValue(int id) : m_id(id) {}

CKPropertyValue::CKPropertyValue(const CKPropertyValue& other) : CKPropertyValue(other.m_id)
{
    CopyFrom(other);
}

CKPropertyValue& CKPropertyValue::operator=(const CKPropertyValue& other)
{
    return CopyFrom(other);
}

CKPropertyValue& CKPropertyValue::CopyFrom(const CKPropertyValue& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_id = other.m_id;
    switch (m_type) {
    case Bool:
    case Float:
    case Int:
        // Copying the whole union carries whichever of the three members the type uses.
        m_value = other.m_value;
        break;
    case Color:
        m_color = other.m_color;
        break;
    case Text:
        m_text = other.m_text;
        break;
    default:
        break;
    }
    return *this;
}

void CKPropertyValue::SetBool(bool value)
{
    m_type = Bool;
    m_value.b = value;
}

void CKPropertyValue::SetBoolChecked(bool value)
{
    // The comparison has to come before SetBool overwrites the old value. An entry of another
    // type, such as a fresh None, is never marked.
    if (m_type == Bool && m_value.b != value)
        m_mixed = true;
    SetBool(value);
}

void CKPropertyValue::SetFloat(float value)
{
    m_type = Float;
    m_value.f = value;
}

void CKPropertyValue::SetFloatChecked(float value)
{
    // The comparison is exact, so even a tiny difference marks the entry.
    if (m_type == Float && m_value.f != value)
        m_mixed = true;
    SetFloat(value);
}

void CKPropertyValue::SetInt(int value)
{
    // Nothing here clears the mark: objects giving 5, 7 and 7 leave the value 7 with m_mixed still
    // set.
    if (m_type == Int && m_value.i != value)
        m_mixed = true;
    SetIntUnchecked(value);
}

void CKPropertyValue::SetIntUnchecked(int value)
{
    m_type = Int;
    m_value.i = value;
}

void CKPropertyValue::SetColor(uint32_t argb)
{
    m_type = Color;
    // The colour has its own field outside the union, so m_value keeps its old content.
    m_color = argb;
}

void CKPropertyValue::SetColorChecked(uint32_t argb)
{
    if (m_type == Color && m_color != argb)
        m_mixed = true;
    SetColor(argb);
}

void CKPropertyValue::SetText(const QString& text)
{
    m_text = text;
    m_type = Text;
}

bool CKPropertyValue::AsBool() const
{
    switch (m_type) {
    case Bool:
        return m_value.b;
    case Float:
        return m_value.f != 0.0f;
    case Int:
        return m_value.i != 0;
    case Text:
        // The match is exact and case-sensitive; "True" and "1" both give false.
        return m_text == QLatin1String("true");
    default:
        return false;
    }
}

int CKPropertyValue::AsInt(int lower, int upper) const
{
    int result = 0;
    switch (m_type) {
    case Bool:
        result = m_value.b ? 1 : 0;
        break;
    case Float: {
        // Out of range (and NaN) gives the smallest int, as the processor's conversion does.
        const float f = m_value.f;
        // The upper test is strict because 2147483648 is exact as a float while the largest int is
        // not. Values in range lose their fraction towards zero: -2.9 gives -2.
        result = f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int>(f)
                                                            : std::numeric_limits<int>::min();
        break;
    }
    case Int:
        result = m_value.i;
        break;
    case Text:
        result = TextToInt(m_text);
        break;
    default:
        break;
    }
    // The lower bound is applied last and wins if the two cross. Colours and empty entries arrive
    // here as 0, so they too end up within the bounds.
    if (result > upper)
        result = upper;
    if (result < lower)
        result = lower;
    return result;
}

float CKPropertyValue::AsFloat(float lower, float upper) const
{
    float result = 0.0f;
    switch (m_type) {
    case Bool:
        result = m_value.b ? 1.0f : 0.0f;
        break;
    case Float:
        result = m_value.f;
        break;
    case Int:
        result = static_cast<float>(m_value.i);
        break;
    case Text:
        result = TextToFloat(m_text);
        break;
    default:
        break;
    }
    // An infinity from over-long text such as "1e999" is brought down to the upper bound here.
    if (result > upper)
        result = upper;
    if (!(result > lower))
        result = lower;
    return result;
}

QString CKPropertyValue::AsText() const
{
    switch (m_type) {
    case Bool:
        return m_value.b ? QStringLiteral("true") : QStringLiteral("false");
    case Float:
        // Always six decimals: 1.5 gives "1.500000".
        return QString::asprintf("%f", static_cast<double>(m_value.f));
    case Int:
        return QString::asprintf("%d", m_value.i);
    case Text:
        return m_text;
    default:
        return QString();
    }
}
