// The "dump" subcommand: prints a loaded net as JSON, settings first, then every object in list
// order with its stored fields. Keys keep a fixed, readable order, so the JSON is written by hand
// rather than through QJsonObject (which sorts them).
#include "cli/Commands.h"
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
#include <utility>
#include <vector>

namespace {

// One JSON object whose members are already-encoded values, in insertion order.
class JsonObject {
public:
    JsonObject& Add(const char* key, QString encoded)
    {
        m_members.emplace_back(QString::fromLatin1(key), std::move(encoded));
        return *this;
    }
    QString Encode(int indent = 0) const
    {
        if (m_members.empty())
            return QStringLiteral("{}");
        const QString pad(indent + 2, QLatin1Char(' '));
        QString out = QStringLiteral("{");
        for (size_t i = 0; i < m_members.size(); ++i)
            out += (i ? QStringLiteral(",\n") : QStringLiteral("\n")) + pad + QLatin1Char('"') + m_members[i].first +
                   QStringLiteral("\": ") + m_members[i].second;
        return out + QLatin1Char('\n') + QString(indent, QLatin1Char(' ')) + QLatin1Char('}');
    }

private:
    std::vector<std::pair<QString, QString>> m_members;
};

QString Str(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString Int(int64_t v) { return QString::number(v); }
QString Bool(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString Float(float v)
{
    // JSON has no NaN or infinity; a damaged file may hold them.
    if (!std::isfinite(v))
        return QStringLiteral("null");
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString Color(uint32_t argb)
{
    return QStringLiteral("\"#%1\"").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

QString PointJson(Point p) { return QStringLiteral("[%1, %2]").arg(p.x()).arg(p.y()); }

QString RectJson(const Rect& r)
{
    return QStringLiteral("[%1, %2, %3, %4]").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

QString PointsJson(const std::vector<Point>& points)
{
    QStringList items;
    for (const Point& p : points)
        items << PointJson(p);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <typename T> QString IdOf(const T* object)
{
    return object ? Int(object->GetID()) : QStringLiteral("null");
}

QString LabelsJson(const CKLabelMember& member)
{
    return QStringLiteral("[%1, %2]").arg(IdOf(member.m_labels[0]), IdOf(member.m_labels[1]));
}

void AddRectFields(JsonObject& json, const CKRect& r)
{
    json.Add("rect", RectJson(r.m_rect))
        .Add("shape", Int(r.m_shape))
        .Add("penWidth", Float(r.m_penWidth))
        .Add("dashStyle", Int(r.m_dashStyle))
        .Add("fillStyle", Int(r.m_fillStyle))
        .Add("lineColor", Color(r.m_lineColor))
        .Add("fillColor", Color(r.m_fillColor))
        .Add("backColor", Color(r.m_backColor))
        .Add("noLine", Bool(r.m_noLine));
}

void AddMemberFields(JsonObject& json, const CKNetMember& m)
{
    json.Add("name", Str(m.m_name)).Add("center", PointJson(m.m_center)).Add("size", Int(m.m_size));
}

void AddObjectFields(JsonObject& json, CKDrawObject* object)
{
    if (const auto* text = dynamic_cast<const CKText*>(object)) {
        AddRectFields(json, *text);
        json.Add("text", Str(text->m_text))
            .Add("fontName", Str(text->m_fontName))
            .Add("fontStyle", Int(text->m_fontStyle))
            .Add("fontSize", Float(text->m_fontSize))
            .Add("hAlign", Int(text->m_hAlign))
            .Add("vAlign", Int(text->m_vAlign))
            .Add("textColor", Color(text->m_textColor))
            .Add("autoSize", Bool(text->m_autoSize));
    } else if (const auto* poly = dynamic_cast<const CKPoly*>(object)) {
        AddRectFields(json, *poly);
        json.Add("points", PointsJson(poly->m_points)).Add("closed", Bool(poly->m_closed));
    } else if (const auto* rect = dynamic_cast<const CKRect*>(object)) {
        AddRectFields(json, *rect);
    } else if (const auto* label = dynamic_cast<const CKLabel*>(object)) {
        json.Add("rect", RectJson(label->m_rect))
            .Add("ownerId", Int(label->m_ownerId))
            .Add("index", Int(label->m_index))
            .Add("visible", Bool(label->m_visible))
            .Add("owner", label->m_owner ? Int(label->m_owner->GetID()) : QStringLiteral("null"));
    } else if (const auto* place = dynamic_cast<const CKPosition*>(object)) {
        AddMemberFields(json, *place);
        json.Add("tokens", Int(place->m_tokens))
            .Add("capacity", Int(place->m_capacity))
            .Add("initialTokens", Int(place->m_initialTokens))
            .Add("counter", Int(place->m_counter))
            .Add("labels", LabelsJson(*place));
    } else if (const auto* transition = dynamic_cast<const CKTransition*>(object)) {
        AddMemberFields(json, *transition);
        json.Add("timingKind", Int(transition->m_timingKind))
            .Add("remaining", Int(transition->m_remaining))
            .Add("firstParam", Int(transition->m_firstParam))
            .Add("secondParam", Int(transition->m_secondParam))
            .Add("counter", Int(transition->m_counter))
            .Add("labels", LabelsJson(*transition));
    } else if (const auto* member = dynamic_cast<const CKNetMember*>(object)) {
        AddMemberFields(json, *member);
        json.Add("labels", LabelsJson(*member));
    } else if (const auto* arc = dynamic_cast<const CKConnector*>(object)) {
        json.Add("name", Str(arc->m_name))
            .Add("points", PointsJson(arc->m_points))
            .Add("kind", Int(arc->m_kind))
            .Add("weight", Int(arc->m_weight))
            .Add("sourceId", Int(arc->m_sourceId))
            .Add("targetId", Int(arc->m_targetId))
            .Add("source", IdOf(arc->m_source))
            .Add("target", IdOf(arc->m_target))
            .Add("labels", LabelsJson(*arc));
    }
}

QString ObjectsJson(const CTessellorDoc& document)
{
    if (document.m_objects.empty())
        return QStringLiteral("[]");
    QStringList items;
    for (CKDrawObject* object : document.m_objects) {
        JsonObject json;
        json.Add("class", Str(QString::fromLatin1(object->GetRuntimeClass()->m_className)))
            .Add("id", Int(object->GetID()));
        AddObjectFields(json, object);
        items << QStringLiteral("    ") + json.Encode(4);
    }
    return QStringLiteral("[\n") + items.join(QStringLiteral(",\n")) + QStringLiteral("\n  ]");
}

QString DocumentJson(const CTessellorDoc& d)
{
    JsonObject settings;
    settings.Add("sheetWidth", Int(d.m_sheetWidth))
        .Add("sheetHeight", Int(d.m_sheetHeight))
        .Add("gridSpacing", Int(d.m_gridSpacing))
        .Add("showGrid", Bool(d.m_showGrid))
        .Add("alignToGrid", Bool(d.m_alignToGrid))
        .Add("showLabels", Bool(d.m_showLabels))
        .Add("paperColor", Color(d.m_paperColor))
        .Add("nextId", Int(d.m_nextId))
        .Add("placeCounter", Int(d.m_placeCounter))
        .Add("transitionCounter", Int(d.m_transitionCounter))
        .Add("arcCounter", Int(d.m_arcCounter));
    const CKSimulation& s = d.m_simulation;
    JsonObject simulation;
    simulation.Add("period", Int(s.m_period))
        .Add("time", Int(s.m_time))
        .Add("sampleTime", Int(s.m_sampleTime))
        .Add("timeLimit", Int(s.m_timeLimit))
        .Add("stepLimit", Int(s.m_stepLimit))
        .Add("stepCount", Int(s.m_stepCount));
    JsonObject json;
    json.Add("version", Int(d.m_oldFormat ? 1 : 2))
        .Add("oldFormat", Bool(d.m_oldFormat))
        .Add("settings", settings.Encode(2))
        .Add("simulation", simulation.Encode(2))
        .Add("objects", ObjectsJson(d));
    return json.Encode();
}

} // namespace

int RunDump(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("dump needs exactly one file"));
    CTessellorDoc document;
    if (!LoadNet(document, args[0]))
        return 1;
    const QByteArray text = (DocumentJson(document) + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
