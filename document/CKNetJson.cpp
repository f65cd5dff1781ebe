// The JSON text of a loaded net, as "tessellor-cli dump" prints it: settings first, then every
// object in list order with its stored fields. Keys keep a fixed, readable order, so the JSON is
// written by hand rather than through QJsonObject (which sorts them).
#include "document/CKNetJson.h"

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKGroup.h"
#include "model/CKLabel.h"
#include "model/CKLine.h"
#include "model/CKNetMember.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/CKTransition.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace {

// Writes JSON straight into one UTF-8 buffer: objects and arrays nest, each member on a line of
// its own, indented by two spaces a level. Values are formatted in place, so a large net costs
// one pass and no temporary strings per field.
class JsonWriter {
public:
    // Appends to whatever the buffer already holds and keeps a reference to it, so the buffer must
    // outlive the writer. Text goes in at once; nothing waits for a final flush.
    explicit JsonWriter(QByteArray& out) : m_out(out) {}

    // The key is left out for the root object and for items of an array; a member of an object
    // needs one.
    JsonWriter& BeginObject(const char* key = nullptr) { return Open(key, '{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray(const char* key) { return Open(key, '['); }
    JsonWriter& EndArray() { return Close(']'); }

    // Narrower integers widen to 64 bits on the way in, so one method serves every integer field.
    // Like the other writers it returns the writer, and the order of a chain is the order in the
    // text.
    JsonWriter& Int(const char* key, int64_t v)
    {
        Key(key);
        AppendNumber(v);
        return *this;
    }
    JsonWriter& Bool(const char* key, bool v)
    {
        Key(key);
        m_out += v ? "true" : "false";
        return *this;
    }
    JsonWriter& Float(const char* key, float v)
    {
        Key(key);
        // JSON has no NaN or infinity; a damaged file may hold them.
        if (!std::isfinite(v)) {
            m_out += "null";
        } else {
            // The shortest digits that read back as the same float, whatever the locale: 0.1f
            // gives 0.1, not 0.100000001. 32 characters are ample for that form, and no terminator
            // is written, so the length comes from result.ptr.
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
            m_out.append(buffer, result.ptr - buffer);
        }
        return *this;
    }
    JsonWriter& Color(const char* key, uint32_t argb)
    {
        Key(key);
        char buffer[16];
        // Eight digits with leading zeros kept, so 0x000000FF becomes "#000000FF". With both
        // quotes that is 11 characters, and n leaves out the terminator.
        const int n = std::snprintf(buffer, sizeof buffer, "\"#%08X\"", unsigned(argb));
        m_out.append(buffer, n);
        return *this;
    }
    JsonWriter& Str(const char* key, const QString& text)
    {
        Key(key);
        AppendString(text);
        return *this;
    }
    // The leading :: is needed: inside this class the plain names Point and Rect mean the methods.
    JsonWriter& Point(const char* key, ::Point p)
    {
        Key(key);
        AppendPoint(p);
        return *this;
    }
    JsonWriter& Rect(const char* key, const ::Rect& r)
    {
        Key(key);
        m_out += '[';
        AppendNumber(r.x);
        m_out += ", ";
        AppendNumber(r.y);
        m_out += ", ";
        AppendNumber(r.width);
        m_out += ", ";
        AppendNumber(r.height);
        m_out += ']';
        return *this;
    }
    JsonWriter& Points(const char* key, const std::vector<::Point>& points)
    {
        Key(key);
        m_out += '[';
        for (size_t i = 0; i < points.size(); ++i) {
            if (i)
                m_out += ", ";
            AppendPoint(points[i]);
        }
        m_out += ']';
        return *this;
    }
    // An object's identifier, or null for none.
    template <typename T> JsonWriter& Id(const char* key, const T* object)
    {
        Key(key);
        AppendId(object);
        return *this;
    }
    // The two label slots of a place, transition or arc, as identifiers.
    JsonWriter& Labels(const CKLabelMember& member)
    {
        // An empty slot is written as null instead of being skipped, so a label's position in the
        // pair still tells its slot.
        Key("labels");
        m_out += '[';
        AppendId(member.m_labels[0]);
        m_out += ", ";
        AppendId(member.m_labels[1]);
        m_out += ']';
        return *this;
    }

private:
    // Key has to run before the push: it marks the enclosing level as used and indents to that
    // level, while the new entry belongs to what is inside the bracket.
    JsonWriter& Open(const char* key, char bracket)
    {
        if (key || !m_first.empty())
            Key(key);
        m_out += bracket;
        m_first.push_back(true);
        return *this;
    }
    JsonWriter& Close(char bracket)
    {
        // Each Close needs its matching Open, since back() and pop_back() require an entry. The
        // flag is read before the pop, and the pop comes before Indent so that the bracket lines
        // up with the member that opened it. An empty array stays on one line as [].
        const bool empty = m_first.back();
        m_first.pop_back();
        if (!empty) {
            m_out += '\n';
            Indent(m_first.size());
        }
        m_out += bracket;
        return *this;
    }
    // Starts a member (with its key) or an array item (key null) on a new line.
    void Key(const char* key)
    {
        if (m_first.empty())
            return;
        // The comma is written ahead of the next member, never after the last, so no trailing
        // comma can arise. Two members in the root give "{", then a line feed and the first, then
        // a comma, a line feed and the second.
        m_out += m_first.back() ? "\n" : ",\n";
        m_first.back() = false;
        Indent(m_first.size());
        if (key) {
            m_out += '"';
            // Keys go out unescaped, so they must hold no quotes, backslashes or control
            // characters.
            m_out += key;
            m_out += "\": ";
        }
    }
    void Indent(size_t level) { m_out.append(qsizetype(2 * level), ' '); }
    void AppendNumber(int64_t v)
    {
        // The longest value, -9223372036854775808, takes 20 characters.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        m_out.append(buffer, result.ptr - buffer);
    }
    void AppendPoint(::Point p)
    {
        m_out += '[';
        AppendNumber(p.x());
        m_out += ", ";
        AppendNumber(p.y());
        m_out += ']';
    }
    template <typename T> void AppendId(const T* object)
    {
        if (object)
            AppendNumber(object->GetID());
        else
            m_out += "null";
    }
    void AppendString(const QString& text)
    {
        // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so escaping the encoded
        // bytes one by one treats exactly the ASCII characters specially.
        const QByteArray utf8 = text.toUtf8();
        m_out += '"';
        for (const char c : utf8) {
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                // Where char is signed, a byte such as 0xC3 is negative and would pass for a
                // control character without the cast.
                if (uint8_t(c) < 0x20) {
                    char buffer[8];
                    // Six characters and the terminator fit the 8 bytes. The buffer is filled
                    // before append reads it, because arguments are evaluated before the call.
                    m_out.append(buffer, std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c)));
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
    }

    QByteArray& m_out;
    // One entry a nesting level: whether nothing has been written into it yet.
    std::vector<bool> m_first;
};

void RectFields(JsonWriter& json, const CKRect& r)
{
    json.Rect("rect", r.m_rect)
        .Int("shape", r.m_shape)
        .Float("penWidth", r.m_penWidth)
        .Int("dashStyle", r.m_dashStyle)
        .Int("fillStyle", r.m_fillStyle)
        .Color("lineColor", r.m_lineColor)
        .Color("fillColor", r.m_fillColor)
        .Color("backColor", r.m_backColor)
        .Bool("noLine", r.m_noLine);
}

// Leaves the labels to the caller, so that places and transitions can put their own fields ahead
// of them.
void MemberFields(JsonWriter& json, const CKNetMember& m)
{
    json.Str("name", m.m_name).Point("center", m.m_center).Int("size", m.m_size);
}

void ObjectFields(JsonWriter& json, CKDrawObject* object)
{
    // The order of the tests matters, because dynamic_cast also accepts derived classes: text and
    // poly come before the plain rect, place and transition before the general net member. Tested
    // the other way round, a text would lose its font and wording. A new derived class belongs
    // above its base; an object that matches no branch keeps just its class and id.
    if (const auto* text = dynamic_cast<const CKText*>(object)) {
        RectFields(json, *text);
        json.Str("text", text->m_text)
            .Str("fontName", text->m_fontName)
            .Int("fontStyle", text->m_fontStyle)
            .Float("fontSize", text->m_fontSize)
            .Int("hAlign", text->m_hAlign)
            .Int("vAlign", text->m_vAlign)
            .Color("textColor", text->m_textColor)
            .Bool("autoSize", text->m_autoSize);
    } else if (const auto* poly = dynamic_cast<const CKPoly*>(object)) {
        RectFields(json, *poly);
        json.Points("points", poly->m_points).Bool("closed", poly->m_closed);
    } else if (const auto* rect = dynamic_cast<const CKRect*>(object)) {
        RectFields(json, *rect);
    } else if (const auto* label = dynamic_cast<const CKLabel*>(object)) {
        // ownerId is the stored number, while owner follows the actual link and is null without
        // one, so a label that is not attached shows up in the dump.
        json.Rect("rect", label->m_rect)
            .Int("ownerId", label->m_ownerId)
            .Int("index", label->m_index)
            .Bool("visible", label->m_visible)
            .Id("owner", label->m_owner);
    } else if (const auto* place = dynamic_cast<const CKPosition*>(object)) {
        MemberFields(json, *place);
        json.Int("tokens", place->m_tokens)
            .Int("capacity", place->m_capacity)
            .Int("initialTokens", place->m_initialTokens)
            .Int("counter", place->m_counter)
            .Labels(*place);
    } else if (const auto* transition = dynamic_cast<const CKTransition*>(object)) {
        MemberFields(json, *transition);
        json.Int("timingKind", transition->m_timingKind)
            .Int("remaining", transition->m_remaining)
            .Int("firstParam", transition->m_firstParam)
            .Int("secondParam", transition->m_secondParam)
            .Int("counter", transition->m_counter)
            .Labels(*transition);
    } else if (const auto* member = dynamic_cast<const CKNetMember*>(object)) {
        MemberFields(json, *member);
        json.Labels(*member);
    } else if (const auto* arc = dynamic_cast<const CKConnector*>(object)) {
        // As with labels, sourceId and targetId are stored numbers and source and target the
        // linked members. The two may differ: an end can keep the identifier of a member it is not
        // attached to.
        json.Str("name", arc->m_name)
            .Points("points", arc->m_points)
            .Int("kind", arc->m_kind)
            .Int("weight", arc->m_weight)
            .Int("sourceId", arc->m_sourceId)
            .Int("targetId", arc->m_targetId)
            .Id("source", arc->m_source)
            .Id("target", arc->m_target)
            .Labels(*arc);
    }
}

void DocumentJson(JsonWriter& json, const CTessellorDoc& d)
{
    json.BeginObject().Int("version", d.IsOldFormat() ? 1 : 2).Bool("oldFormat", d.IsOldFormat());
    json.BeginObject("settings");
    // The type of each setting picks its writer at compile time, and the names and order come from
    // ForEachField.
    ForEachField(d.Settings(), [&json](const auto& field, const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        // Every uint32_t setting is printed as a colour string, so an unsigned setting that is no
        // colour would need a case of its own. Without the bool case, flags would fall through to
        // Int and print as 0 or 1.
        if constexpr (std::is_same_v<Value, bool>)
            json.Bool(field.name, value);
        else if constexpr (std::is_same_v<Value, uint32_t>)
            json.Color(field.name, value);
        else
            json.Int(field.name, value);
    });
    json.EndObject();
    const CKSimulation& s = d.Simulation();
    json.BeginObject("simulation")
        .Int("period", s.Settings().period)
        .Int("time", s.Time())
        .Int("sampleTime", s.Settings().sampleTime)
        .Int("timeLimit", s.Settings().timeLimit)
        .Int("stepLimit", s.Settings().stepLimit)
        .Int("stepCount", s.StepCount())
        .EndObject();
    json.BeginArray("objects");
    for (CKDrawObject* object : d.GetObjectList()) {
        // Class and id are written here for every object, ahead of the fields that depend on its
        // type.
        json.BeginObject()
            .Str("class", QString::fromLatin1(object->GetRuntimeClass()->m_className))
            .Int("id", object->GetID());
        ObjectFields(json, object);
        json.EndObject();
    }
    // Closes the array and then the root object opened at the top; the reverse order would swap
    // the brackets.
    json.EndArray().EndObject();
}

} // namespace

QByteArray CKNetJson::Dump(const CTessellorDoc& document)
{
    // The reservation below sets capacity, not length: 1000 objects reserve 385,024 bytes, and a
    // longer text still grows the buffer.
    QByteArray text;
    // Most objects take a few hundred bytes; reserving avoids regrowing a large buffer.
    text.reserve(qsizetype(1024 + 384 * document.GetObjectList().size()));
    JsonWriter json(text);
    DocumentJson(json, document);
    // The writer puts nothing after the root's closing brace, so the final line feed is added
    // here.
    text += '\n';
    return text;
}
