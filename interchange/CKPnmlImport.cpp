/*
 * Turns a PNML net, as parsed by CKPnmlReader, into document objects. The entry points lead to one
 * FromDevice, which runs an Importer through four steps: resolve references and arc ends, find
 * positions, create objects, fill the document. Later steps index the vectors that earlier ones
 * filled, so the order is fixed. New objects belong to the Importer until the document takes them
 * over, and the document is changed only after the last check that can fail. Files carrying our
 * own settings are restored as stored, while others are scaled, labelled and given a sheet that
 * fits.
 */
#include "interchange/CKPnmlImport.h"

#include "document/CTessellorDoc.h"
#include "interchange/CKNetLayout.h"
#include "interchange/CKPnmlReader.h"
#include "interchange/PnmlNames.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/CArchive.h"
#include "platform/CKRegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace {

// Imported nets never reach further than this from the sheet's origin; the view and the file
// keep coordinates in int, and a net this large is unusable long before.
constexpr double MaxExtent = 1.0e6;
// A sheet that has to grow is brought to a multiple of this.
constexpr int SheetStep = 100;
// Half the width of a node of the default size, rounded up: a centre closer to the sheet's edge
// than this puts part of the node off the sheet.
constexpr double NodeReach = 13.0;

// Keeps messages readable whatever the file holds: a text of more than 40 characters is cut to its
// first 40, followed by three dots.
QString Quoted(const QString& text)
{
    return QLatin1Char('"') + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + QLatin1Char('"');
}

QString NodeKind(const CKPnmlNet::Node& node) { return node.isPlace ? QStringLiteral("place") : QStringLiteral("transition"); }

int RoundToInt(double v)
{
    // Clamped before the cast because converting a double outside the range of int is undefined.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::clamp(std::round(v), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Serves one import. It keeps references to the net, the warnings, the error and the options, so
// these must outlive it. Parallel indexing runs through all steps: m_centres and m_members follow
// m_net.nodes, while m_arcEnds, m_bends and m_arcs follow m_net.arcs.
class Importer {
public:
    Importer(CKPnmlNet& net, QStringList& warnings, QString& error, const CKPnmlImport::Options& options)
        : m_net(net), m_warnings(warnings), m_error(error), m_options(options)
    {
    }

    bool Run(CTessellorDoc& document)
    {
        // Our settings block marks the file as our own export. It switches off the scaling and
        // shifting, the recomputed name counters and the growing of the sheet, and spares nodes
        // and arcs with own data the default labels.
        m_own = m_net.ownDocument.has_value();
        // The first step that fails stops the chain with m_error set. Place() needs the arc ends
        // for a layout, Create() the centres and bends, Fill() the finished objects.
        return Resolve() && Place() && Create() && Fill(document);
    }

private:
    // Always returns false, so that a caller can report and leave in one statement.
    bool Fail(const QString& message)
    {
        m_error = message;
        return false;
    }

    // ---------------------------------------------------------------------------------------
    // References and arc ends

    bool Resolve()
    {
        m_nodeIndex.reserve(qsizetype(m_net.nodes.size()));
        for (size_t i = 0; i < m_net.nodes.size(); ++i)
            m_nodeIndex.insert(m_net.nodes[i].id, int(i));
        QHash<QString, int> references;
        for (size_t i = 0; i < m_net.references.size(); ++i)
            references.insert(m_net.references[i].id, int(i));
        // The id each reference finally names, once known: every chain is walked once, and a
        // walk stops at the first reference whose end is already known.
        std::vector<QString> ends(m_net.references.size());
        std::vector<char> state(m_net.references.size(), Unvisited);
        // Given references r1 to r2, r2 to r3 and r3 to the place p1, the walk from r1 collects
        // all three, finds that p1 is no reference, and stores p1 as the end of each. The walks
        // for r2 and r3 then stop at once, so long chains cost linear time.
        std::vector<int> walk;
        for (size_t i = 0; i < m_net.references.size(); ++i) {
            const CKPnmlNet::Reference& r = m_net.references[i];
            const QString kind = r.isPlace ? QStringLiteral("reference place") : QStringLiteral("reference transition");
            walk.clear();
            int at = int(i);
            bool cycle = false;
            while (state[size_t(at)] != Resolved) {
                // OnWalk can only stem from the walk in progress, since a finished walk marks
                // everything it passed as Resolved and a cycle ends the import. Meeting it again
                // therefore means the chain has come back on itself.
                if (state[size_t(at)] == OnWalk) {
                    cycle = true;
                    break;
                }
                state[size_t(at)] = OnWalk;
                walk.push_back(at);
                const auto next = references.constFind(m_net.references[size_t(at)].ref);
                // An id that is no reference ends the chain. Whether it names a node at all is
                // checked after the walk.
                if (next == references.constEnd()) {
                    ends[size_t(at)] = m_net.references[size_t(at)].ref;
                    state[size_t(at)] = Resolved;
                    break;
                }
                at = *next;
            }
            if (cycle)
                return Fail(QStringLiteral("line %1: %2 %3 is part of a cycle of references").arg(r.line).arg(kind, Quoted(r.id)));
            // Here "at" is the reference where the walk stopped, either the last of the chain or
            // one settled by an earlier walk. In both cases its end holds for everything walked.
            for (int w : walk) {
                ends[size_t(w)] = ends[size_t(at)];
                state[size_t(w)] = Resolved;
            }
            const QString& target = ends[i];
            const auto it = m_nodeIndex.constFind(target);
            if (it == m_nodeIndex.constEnd())
                return Fail(QStringLiteral("line %1: %2 %3 refers to the unknown id %4")
                                .arg(r.line).arg(kind, Quoted(r.id), Quoted(target)));
            const CKPnmlNet::Node& node = m_net.nodes[size_t(*it)];
            // A reference place has to end at a place and a reference transition at a transition.
            // Intermediate links are each checked against the same final node when their own turn
            // comes.
            if (node.isPlace != r.isPlace)
                return Fail(QStringLiteral("line %1: %2 %3 refers to %4 %5")
                                .arg(r.line).arg(kind, Quoted(r.id), NodeKind(node), Quoted(node.id)));
            // Holds the index of the final node, so arcs attached to a reference need no further
            // walking.
            m_referenced.insert(r.id, *it);
        }
        m_arcEnds.reserve(m_net.arcs.size());
        for (const CKPnmlNet::Arc& arc : m_net.arcs) {
            const int source = NodeOf(arc.source);
            const int target = NodeOf(arc.target);
            // Both indices are tested before use: the -1 that NodeOf gives for an unknown id would
            // become a huge index once cast to size_t.
            if (source < 0)
                return Fail(QStringLiteral("line %1: arc %2 has the source %3, which is no place or transition of the net")
                                .arg(arc.line).arg(Quoted(arc.id), Quoted(arc.source)));
            if (target < 0)
                return Fail(QStringLiteral("line %1: arc %2 has the target %3, which is no place or transition of the net")
                                .arg(arc.line).arg(Quoted(arc.id), Quoted(arc.target)));
            const CKPnmlNet::Node& s = m_net.nodes[size_t(source)];
            const CKPnmlNet::Node& t = m_net.nodes[size_t(target)];
            // In a place/transition net every arc links one place and one transition. Later code
            // relies on this and does not test it again.
            if (s.isPlace == t.isPlace)
                return Fail(QStringLiteral("line %1: arc %2 joins two %3 (%4 and %5)")
                                .arg(arc.line)
                                .arg(Quoted(arc.id), s.isPlace ? QStringLiteral("places") : QStringLiteral("transitions"),
                                     Quoted(s.id), Quoted(t.id)));
            // One entry per arc in file order, so that entry i belongs to m_net.arcs[i].
            m_arcEnds.emplace_back(source, target);
        }
        // References get no object of their own; their arcs simply end at the node meant.
        if (!m_net.references.empty())
            m_warnings << QStringLiteral("merged %1 reference node(s) into the nodes they refer to").arg(m_net.references.size());
        return true;
    }

    // Where a reference stands while its chain is being followed.
    enum : char { Unvisited, OnWalk, Resolved };

    // A node's index by its id or by the id of a reference to it; -1 when there is none.
    int NodeOf(const QString& id) const
    {
        // Node ids take precedence; the table of references is asked only when no node has the id.
        if (const auto it = m_nodeIndex.constFind(id); it != m_nodeIndex.constEnd())
            return *it;
        return m_referenced.value(id, -1);
    }

    // ---------------------------------------------------------------------------------------
    // Positions

    bool Place()
    {
        // Both vectors get their full size before any return, because CreateNode and CreateArc
        // index them whichever way this step ends.
        const size_t n = m_net.nodes.size();
        m_centres.assign(n, Point());
        m_bends.assign(m_net.arcs.size(), {});
        m_keepGeometry = false;
        size_t positioned = 0;
        for (const CKPnmlNet::Node& node : m_net.nodes)
            positioned += node.position ? 1 : 0;
        // Without a layout wanted, the centres stay at Point() and the arcs have no bends, even if
        // the file gives positions.
        if (n == 0 || !m_options.layOut)
            return true;
        // A single gap discards all positions: with 9 of 10 nodes placed, the warning names 1 of
        // 10 and all ten are laid out afresh.
        if (positioned < n) {
            m_warnings << (positioned == 0
                               ? QStringLiteral("the file gives no positions: the net was laid out automatically")
                               : QStringLiteral("%1 of %2 nodes have no position: the whole net was laid out automatically")
                                     .arg(n - positioned).arg(n));
            return LayOut();
        }
        std::vector<QPointF> points;
        points.reserve(n);
        // Reading through the optional is valid here because every node has a position by now.
        for (const CKPnmlNet::Node& node : m_net.nodes)
            points.push_back(*node.position);
        double scale = 1.0;
        QPointF shift;
        // Our own positions are taken as they are; any scaling would keep the net from coming back
        // the same.
        if (!m_own) {
            const double median = CKNetLayout::MedianNearestDistance(points);
            // Even the largest factor allowed would leave the nodes closer than the minimum
            // separation, so the file's arrangement is given up.
            if (median == 0.0 || median * MaxScaleFactor() < CKNetLayout::MinSeparation) {
                m_warnings << QStringLiteral("the positions in the file put most nodes on top of each other: the net "
                                             "was laid out automatically");
                return LayOut();
            }
            if (std::isfinite(median) && median < CKNetLayout::WantedSpacing) {
                // Brings the median distance up to the wanted spacing, within the limit. A median
                // of half that spacing gives a factor of 2, unless the limit is lower. A median
                // that is not finite leaves the factor at 1.
                scale = std::min(CKNetLayout::WantedSpacing / median, MaxScaleFactor());
                m_warnings << QStringLiteral("the positions were spread by a factor of %1 so that the nodes do not overlap")
                                  .arg(scale, 0, 'g', 3);
            }
            // Nodes reaching over the sheet's left or top edge move onto it, keeping their
            // arrangement; nets already on the sheet stay where they are.
            double minX = std::numeric_limits<double>::max(), minY = minX;
            // Measured after scaling, since the shift is added to scaled coordinates.
            for (const QPointF& p : points) {
                minX = std::min(minX, p.x() * scale);
                minY = std::min(minY, p.y() * scale);
            }
            // Each axis is judged separately. A smallest x of 13 stays, while -30 shifts
            // everything by the margin plus 30, which puts the leftmost centre on the margin.
            // Rounding makes the shift a whole number.
            shift = QPointF(minX < NodeReach ? std::round(CKNetLayout::Margin - minX) : 0.0,
                            minY < NodeReach ? std::round(CKNetLayout::Margin - minY) : 0.0);
        }
        // Nodes and bends go through the same mapping, so an arc keeps its shape relative to its
        // nodes.
        const auto place = [&](const QPointF& p) { return p * scale + shift; };
        for (size_t i = 0; i < n; ++i) {
            const QPointF p = place(points[i]);
            // One node out of reach is enough for a new layout. Bends are treated more mildly
            // below: each is clamped to the limit and the rest of the net is kept.
            if (std::fabs(p.x()) > MaxExtent || std::fabs(p.y()) > MaxExtent) {
                m_warnings << QStringLiteral("the positions in the file reach further than %1 units: the net was laid "
                                             "out automatically").arg(MaxExtent, 0, 'g', 3);
                return LayOut();
            }
            m_centres[i] = Point(RoundToInt(p.x()), RoundToInt(p.y()));
        }
        for (size_t i = 0; i < m_net.arcs.size(); ++i)
            for (const QPointF& b : m_net.arcs[i].bends) {
                const QPointF p = place(b);
                m_bends[i].emplace_back(RoundToInt(std::clamp(p.x(), -MaxExtent, MaxExtent)),
                                        RoundToInt(std::clamp(p.y(), -MaxExtent, MaxExtent)));
            }
        // Set only when the file's own geometry was used. It allows CreateArc to take stored
        // vertices and Fill() to apply the file's name offsets.
        m_keepGeometry = true;
        return true;
    }

    static double MaxScaleFactor() { return CKPnmlImport::MaxScale; }

    // Edges are passed in arc order, so the bends that come back under index i belong to arc i.
    // m_keepGeometry stays false, which keeps stored vertices and name offsets from being mixed
    // with the new positions.
    bool LayOut()
    {
        std::vector<CKNetLayout::Edge> edges;
        edges.reserve(m_arcEnds.size());
        for (const auto& [source, target] : m_arcEnds)
            edges.push_back({source, target, {}});
        QString error;
        QString note;
        // A failing layout fails the whole import, with the layout's own message as the error.
        if (!CKNetLayout::Run(int(m_net.nodes.size()), edges, m_gridSpacing, m_centres, error, note))
            return Fail(error);
        if (!note.isEmpty())
            m_warnings << note;
        for (size_t i = 0; i < edges.size(); ++i)
            m_bends[i] = std::move(edges[i].bends);
        return true;
    }

    // ---------------------------------------------------------------------------------------
    // Objects

    template <typename T> T* Own(T* object)
    {
        // From now on the object is deleted together with the Importer unless Fill() gives it
        // away, so every failing return cleans up what was made before it.
        m_owned.emplace_back(object);
        return object;
    }

    // Reads an int of our own data; a missing key keeps the value.
    bool OwnInt(const CKPnmlAttributes& attributes, const char* key, int& value)
    {
        const auto it = attributes.constFind(QLatin1String(key));
        if (it == attributes.constEnd())
            return true;
        bool ok = false;
        // Parsed as 64 bits and then checked: 3000000000 is a valid number but fails the range
        // test. On failure the caller's value stays untouched.
        const qlonglong v = it->trimmed().toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return Fail(QStringLiteral("our own tool-specific data holds %1 for %2, which is not an int in range")
                            .arg(Quoted(*it), QLatin1String(key)));
        value = int(v);
        return true;
    }

    bool OwnBool(const CKPnmlAttributes& attributes, const char* key, bool& value)
    {
        const auto it = attributes.constFind(QLatin1String(key));
        if (it == attributes.constEnd())
            return true;
        // Case and blanks count: "True", "1" or " true" are errors, whereas OwnInt trims its text
        // first.
        if (*it != QLatin1String("true") && *it != QLatin1String("false"))
            return Fail(QStringLiteral("our own tool-specific data holds %1 for %2, which is not true or false")
                            .arg(Quoted(*it), QLatin1String(key)));
        value = *it == QLatin1String("true");
        return true;
    }

    bool Create()
    {
        // One slot for each node, arc and stored object of our own. Objects are created by kind,
        // not in file order, and the slots bring them back into that order.
        m_slots.assign(size_t(m_net.nodes.size() + m_net.arcs.size() + m_net.ownObjects.size()), {});
        m_members.reserve(m_net.nodes.size());
        m_arcs.reserve(m_net.arcs.size());
        // Only our own stored objects and labels name the objects they belong to by id; without
        // them nothing is looked up, and the tables stay empty.
        m_findById = !m_net.ownObjects.empty();
        if (m_findById) {
            m_labelOwners.reserve(qsizetype(m_net.nodes.size() + m_net.arcs.size() + m_net.ownObjects.size()));
            m_memberById.reserve(qsizetype(m_net.nodes.size() + m_net.ownObjects.size()));
        }
        // Nodes come first because arcs and stored connectors attach to them. Labels wait until
        // all possible owners exist, and the default labels come last, since they fill only the
        // places that stored labels left free.
        for (const CKPnmlNet::Node& node : m_net.nodes)
            if (!CreateNode(node))
                return false;
        for (const CKPnmlNet::OwnObject& object : m_net.ownObjects)
            if (object.element == QLatin1String("object") && !CreateRecord(object))
                return false;
        for (size_t i = 0; i < m_net.arcs.size(); ++i)
            if (!CreateArc(i))
                return false;
        for (const CKPnmlNet::OwnObject& object : m_net.ownObjects)
            if (object.element == QLatin1String("label") && !CreateLabel(object))
                return false;
        AddDefaultLabels();
        return true;
    }

    // Orders outside the table go to the first or last slot, and objects sharing a slot keep the
    // order in which they were added. It is called only for an item of the net, so the table has
    // at least one slot.
    std::vector<CKDrawObject*>& Slot(int order) { return m_slots[size_t(std::clamp<int>(order, 0, int(m_slots.size()) - 1))]; }

    bool CreateNode(const CKPnmlNet::Node& node)
    {
        CKNetMember* member = nullptr;
        if (node.isPlace) {
            auto* place = Own(new CKPosition);
            // The file's marking serves as both the initial and the current tokens; our own data
            // may then replace either.
            place->m_initialTokens = node.marking;
            place->m_tokens = node.marking;
            // Other tools' nets have no capacities: the largest one never limits.
            place->m_capacity = std::numeric_limits<int>::max();
            if (node.own) {
                // The locals start with the values that hold for a missing key, since OwnInt
                // leaves them alone in that case.
                int tokens = place->m_tokens, capacity = place->m_capacity, counter = 0, initial = node.marking;
                if (!OwnInt(*node.own, "tokens", tokens) || !OwnInt(*node.own, "capacity", capacity) ||
                    !OwnInt(*node.own, "counter", counter) || !OwnInt(*node.own, "initialTokens", initial))
                    return false;
                place->m_tokens = tokens;
                place->m_capacity = capacity;
                place->m_counter = counter;
                // A place exported with -3 initial tokens has no marking in the file, so the
                // stored -3 applies. If another tool has since set the marking to 5, the 5 stays.
                if (node.marking == 0)
                    place->m_initialTokens = initial;
            }
            member = place;
        } else {
            auto* transition = Own(new CKTransition);
            if (node.own) {
                int remaining = 0, counter = 0;
                if (!OwnInt(*node.own, "timingKind", transition->m_timingKind) ||
                    !OwnInt(*node.own, "firstParam", transition->m_firstParam) ||
                    !OwnInt(*node.own, "secondParam", transition->m_secondParam) ||
                    !OwnInt(*node.own, "remaining", remaining) || !OwnInt(*node.own, "counter", counter))
                    return false;
                transition->m_remaining = remaining;
                transition->m_counter = counter;
            }
            member = transition;
        }
        if (node.own && !OwnInt(*node.own, "size", member->m_size))
            return false;
        // The id stands in only when the file has no name for the node.
        member->m_name = node.name ? *node.name : node.id;
        // Before the push_back below, the number of members is the index of this node; swapping
        // the lines would give each node its neighbour's centre.
        member->m_center = m_centres[m_members.size()];
        m_members.push_back(member);
        // Lets the caller trace objects back to file ids. The pointers hold only if the import
        // succeeds, as a failure deletes the objects.
        if (m_options.ids)
            m_options.ids->insert(member, node.id);
        if (m_findById) {
            m_labelOwners.insert(node.id, member);
            m_memberById.insert(node.id, member);
        }
        Slot(node.order).push_back(member);
        return true;
    }

    static bool ParsePoints(const QString& text, PointList& points)
    {
        // "10,20 30,-5" gives two points. Empty text succeeds with none, so the caller has to
        // check the number as well.
        const QStringList items = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        points.clear();
        for (const QString& item : items) {
            const qsizetype comma = item.indexOf(QLatin1Char(','));
            bool okX = false, okY = false;
            const int x = item.left(comma).toInt(&okX);
            const int y = item.mid(comma + 1).toInt(&okY);
            // With no comma the index is -1, for which left() and mid(0) both give the whole item;
            // the explicit test rejects it even if it is a number. "1,2,3" fails because "2,3" is
            // no int.
            if (comma < 0 || !okX || !okY)
                return false;
            points.emplace_back(x, y);
        }
        return true;
    }

    bool CreateArc(size_t index)
    {
        const CKPnmlNet::Arc& a = m_net.arcs[index];
        auto* arc = Own(new CKConnector);
        arc->m_weight = a.weight;
        arc->m_kind = a.kind;
        // The ends found by Resolve() are node indices, and m_members is in node order, so they
        // lead straight to the objects.
        CKNetMember* source = m_members[size_t(m_arcEnds[index].first)];
        CKNetMember* target = m_members[size_t(m_arcEnds[index].second)];
        const std::vector<Point>& bends = m_bends[index];
        PointList exact;
        if (a.own) {
            int weight = arc->m_weight;
            if (!OwnInt(*a.own, "kind", arc->m_kind) || !OwnInt(*a.own, "weight", weight))
                return false;
            // An arc exported with weight 0 has no inscription, so a weight of 1 here lets the
            // stored 0 through. An inscription changed to 3 elsewhere is kept.
            if (a.weight == 1)
                arc->m_weight = weight;
            arc->m_name = a.own->value(QStringLiteral("name"));
            // The exact vertices hold as long as the bends in the file are still theirs.
            if (m_keepGeometry && ParsePoints(a.own->value(QStringLiteral("points")), exact) && exact.size() >= 2 &&
                std::equal(exact.begin() + 1, exact.end() - 1, bends.begin(), bends.end()))
                arc->m_points = exact;
        } else {
            // Arcs without data of ours are numbered A1, A2 and so on. Fill() passes the final
            // count to the document, so that new arcs continue the series.
            arc->m_name = QStringLiteral("A%1").arg(++m_arcNames);
        }
        arc->SetTarget(target, false);
        arc->SetSource(source, false);
        // Without usable stored vertices the line runs from centre to centre through the bends.
        // The centres are provisional, so the arc is noted for UpdateEnds() in Fill().
        if (arc->m_points.empty()) {
            arc->m_points.push_back(source->m_center);
            arc->m_points.insert(arc->m_points.end(), bends.begin(), bends.end());
            arc->m_points.push_back(target->m_center);
            m_endsToRoute.push_back(arc);
        }
        if (m_findById)
            m_labelOwners.insert(a.id, arc);
        m_arcs.push_back(arc);
        // The arc goes to its place among all objects, not behind the nodes created earlier.
        Slot(a.order).push_back(arc);
        return true;
    }

    bool CreateRecord(const CKPnmlNet::OwnObject& object)
    {
        const QString id = object.attributes.value(QStringLiteral("id"));
        // Strict decoding: a character outside the Base64 alphabet is an error instead of being
        // skipped, so a damaged record is reported here.
        const auto decoded = QByteArray::fromBase64Encoding(object.attributes.value(QStringLiteral("data")).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return Fail(QStringLiteral("line %1: our stored object %2 is not valid base64").arg(object.line).arg(Quoted(id)));
        CKDrawObject* drawObject = nullptr;
        // Errors thrown by the archive become an ordinary failure that names the line and the
        // object.
        try {
            CArchive ar(CArchive::load, *decoded);
            CObject* read = ar.ReadObject(RUNTIME_CLASS(CKDrawObject));
            if (!read)
                return Fail(QStringLiteral("line %1: our stored object %2 is empty").arg(object.line).arg(Quoted(id)));
            // The cast relies on ReadObject having been asked for a CKDrawObject.
            drawObject = Own(static_cast<CKDrawObject*>(read));
        } catch (const CArchiveException& e) {
            return Fail(QStringLiteral("line %1: our stored object %2 is damaged: %3")
                            .arg(object.line).arg(Quoted(id), QString::fromStdString(e.what())));
        }
        // Arcs and labels find the object by its id; one without id is found by nothing.
        if (auto* member = dynamic_cast<CKNetMember*>(drawObject); member && !id.isEmpty())
            m_memberById.insert(id, member);
        if (auto* arc = dynamic_cast<CKConnector*>(drawObject)) {
            // Ends attached in the net come back attached; loose ends keep their stored ids.
            if (CKNetMember* target = m_memberById.value(object.attributes.value(QStringLiteral("target"))))
                arc->SetTarget(target, false);
            if (CKNetMember* source = m_memberById.value(object.attributes.value(QStringLiteral("source"))))
                arc->SetSource(source, false);
        }
        // Objects that can carry labels are entered under their file id, where CreateLabel looks
        // for owners.
        if (CKLabelMember* member = drawObject->GetLabelMember(); member && !id.isEmpty())
            m_labelOwners.insert(id, member);
        Slot(object.order).push_back(drawObject);
        return true;
    }

    bool CreateLabel(const CKPnmlNet::OwnObject& object)
    {
        const CKPnmlAttributes& attributes = object.attributes;
        int index = 0, ownerId = 0;
        // Position, size and visibility for attributes that are missing: 10 by 10 at the origin,
        // and visible.
        Rect rect{0, 0, 10, 10};
        bool visible = true;
        if (!OwnInt(attributes, "index", index) || !OwnInt(attributes, "ownerId", ownerId) ||
            !OwnInt(attributes, "x", rect.x) || !OwnInt(attributes, "y", rect.y) ||
            !OwnInt(attributes, "width", rect.width) || !OwnInt(attributes, "height", rect.height) ||
            !OwnBool(attributes, "visible", visible))
            return false;
        // Null when the label names no owner or one that is not in the table; the label is then
        // kept on its own.
        CKLabelMember* owner = m_labelOwners.value(attributes.value(QStringLiteral("owner")));
        // A slot holds one label; a second claim (from a file edited elsewhere) stays unowned.
        if (owner && (index == 0 || index == 1) && owner->m_labels[size_t(index)]) {
            // The label already in the slot stays attached, and the count leads to one warning in
            // Fill().
            owner = nullptr;
            ++m_orphanedLabels;
        }
        auto* label = Own(new CKLabel(owner, index, visible));
        // Without an owner to attach to, the number from the file is all that links the label to
        // one.
        if (!owner)
            label->m_ownerId = ownerId;
        label->m_rect = rect;
        // The rectangle is remembered as well as set, since later steps in Fill() move labels
        // together with their owners.
        m_ownLabels.emplace_back(label, rect);
        Slot(object.order).push_back(label);
        return true;
    }

    // Places and transitions show their name and hide their property; arcs hide their name and
    // show their weight only when it is above 1, so that no weight goes unseen. Members that
    // brought labels of our own keep those.
    void AddDefaultLabels()
    {
        // Adds the labels the member lacks just below its object; true when its name label is
        // one of them.
        const auto add = [this](CKDrawObject* object, CKLabelMember* member, bool nameShown, int order,
                                bool valueShown = false) {
            std::vector<CKDrawObject*>& slot = Slot(order);
            // New labels are packed from the front, so labels[0] is the first one added and not
            // necessarily the name label.
            CKDrawObject* labels[2] = {};
            int count = 0;
            for (int i = 0; i < 2; ++i)
                if (!member->m_labels[size_t(i)])
                    labels[count++] = Own(new CKLabel(member, i, i == 0 ? nameShown : valueShown));
            if (count == 0)
                return false;
            // Inserted ahead of the object: a slot holding just an arc becomes name label, weight
            // label, arc.
            slot.insert(std::find(slot.begin(), slot.end(), object), labels, labels + count);
            m_defaultLabelled.push_back(member);
            // If the member already had a name label, labels[0] is its second label and the
            // comparison gives false. Fill() uses the result to leave a name label of our own
            // where it was stored.
            return member->m_labels[0] == labels[0];
        };
        // Our own nodes and arcs list every label they have, so they get none added; those that
        // another tool added to our file get the usual ones.
        m_defaultName.assign(m_members.size(), false);
        for (size_t i = 0; i < m_members.size(); ++i)
            if (!(m_own && m_net.nodes[i].own))
                m_defaultName[i] = add(m_members[i], m_members[i], true, m_net.nodes[i].order);
        for (size_t i = 0; i < m_arcs.size(); ++i)
            if (!(m_own && m_net.arcs[i].own))
                add(m_arcs[i], m_arcs[i], false, m_net.arcs[i].order, m_arcs[i]->m_weight > 1);
    }

    // ---------------------------------------------------------------------------------------
    // The document

    bool ApplySettings(CTessellorDoc& doc)
    {
        // Changes a copy of the settings and stores it only once every field has been read, so a
        // bad value leaves the document's settings as they were. Fields missing in the file keep
        // the document's values.
        if (m_net.ownDocument) {
            const CKPnmlAttributes& d = *m_net.ownDocument;
            CKDocumentSettings settings = doc.Settings();
            bool ok = true;
            bool colourOk = true;
            ForEachField(settings, [&](const auto& field, auto& value) {
                using Value = std::decay_t<decltype(value)>;
                // ForEachField goes on to the end, so after a failure the remaining fields are
                // passed over and the first error message survives.
                if (!ok || !field.exchanged)
                    return;
                if constexpr (std::is_same_v<Value, bool>) {
                    ok = OwnBool(d, field.name, value);
                } else if constexpr (std::is_same_v<Value, uint32_t>) {
                    // Colours are written as unsigned numbers; a bad one is reported only when
                    // nothing else is wrong.
                    if (const auto it = d.constFind(QLatin1String(field.name)); it != d.constEnd()) {
                        bool number = false;
                        const qulonglong v = it->toULongLong(&number);
                        // The upper bound is the largest value that fits the field: 4294967295 is
                        // accepted, 4294967296 is not.
                        if (!number || v > 0xFFFFFFFFull)
                            colourOk = false;
                        else
                            value = uint32_t(v);
                    }
                } else {
                    // All other exchanged fields have to be int, as OwnInt takes a reference to
                    // one.
                    ok = OwnInt(d, field.name, value);
                }
            });
            if (!ok)
                return false;
            if (!colourOk)
                return Fail(QStringLiteral("our own tool-specific data holds a bad paper colour"));
            doc.SetSettings(settings);
        }
        if (m_net.ownSimulation) {
            const CKPnmlAttributes& s = *m_net.ownSimulation;
            CKSimulation& sim = doc.Simulation();
            CKSimulationSettings settings = sim.Settings();
            // Starting from the current values makes a missing key mean "unchanged". Nothing is
            // stored until all six have been read.
            int period = settings.period, time = int(sim.Time()), sample = settings.sampleTime,
                timeLimit = settings.timeLimit, stepLimit = settings.stepLimit, steps = int(sim.StepCount());
            if (!OwnInt(s, "period", period) || !OwnInt(s, "time", time) || !OwnInt(s, "sampleTime", sample) ||
                !OwnInt(s, "timeLimit", timeLimit) || !OwnInt(s, "stepLimit", stepLimit) ||
                !OwnInt(s, "stepCount", steps))
                return false;
            settings.period = period;
            settings.sampleTime = sample;
            settings.timeLimit = timeLimit;
            settings.stepLimit = stepLimit;
            sim.SetSettings(settings);
            sim.SetTime(time);
            sim.SetStepCount(steps);
        }
        return true;
    }

    // The highest number n of the names "<prefix>n", so that new default names do not repeat
    // imported ones.
    static int HighestDefaultNumber(const std::vector<CKNetMember*>& members, bool places)
    {
        // At most nine digits, so the number fits an int. Of P1, P12 and Pump the result is 12;
        // "p7" and "P7a" do not count, and "P007" counts as 7.
        static const QRegularExpression placeName(QStringLiteral("^P(\\d{1,9})$"));
        static const QRegularExpression transitionName(QStringLiteral("^T(\\d{1,9})$"));
        int highest = 0;
        for (CKNetMember* m : members) {
            // Places and transitions share the member list but are numbered separately, so the
            // other kind is passed over.
            if (m->IsKindOf(RUNTIME_CLASS(CKPosition)) != places)
                continue;
            const QRegularExpressionMatch match = (places ? placeName : transitionName).match(m->m_name);
            if (match.hasMatch())
                highest = std::max(highest, match.captured(1).toInt());
        }
        // Stays 0 when no name has the default form.
        return highest;
    }

    void GrowSheet(CTessellorDoc& doc)
    {
        // Only the right and bottom edges matter, since the sheet grows in those directions alone.
        int right = 0, bottom = 0;
        for (CKDrawObject* object : doc.GetObjectList()) {
            Rect bounds;
            object->GetBounds(bounds, true);
            if (bounds.IsEmpty())
                continue;
            right = std::max(right, bounds.Right());
            bottom = std::max(bottom, bounds.Bottom());
        }
        const auto grown = [](int current, int needed) {
            // 64-bit sums cannot overflow near the largest int. With an integer margin the
            // division rounds up to a full step: a need of 730, margin included, gives 800, and
            // exactly 800 stays 800.
            const int64_t rounded = (int64_t(needed) + CKNetLayout::Margin + SheetStep - 1) / SheetStep * SheetStep;
            // The sheet never shrinks, and its size is capped at the largest int.
            return int(std::max<int64_t>(current, std::min<int64_t>(rounded, std::numeric_limits<int>::max())));
        };
        CKDocumentSettings settings = doc.Settings();
        const int width = grown(settings.sheetWidth, right);
        const int height = grown(settings.sheetHeight, bottom);
        if (width != settings.sheetWidth || height != settings.sheetHeight)
            m_warnings << QStringLiteral("the sheet was grown to %1 x %2 to hold the whole net").arg(width).arg(height);
        settings.sheetWidth = width;
        settings.sheetHeight = height;
        doc.SetSettings(settings);
    }

    bool Fill(CTessellorDoc& doc)
    {
        // Geometry first: arc ends on the members' outlines, then the labels around their owners.
        for (CKConnector* arc : m_endsToRoute)
            arc->UpdateEnds();
        for (CKLabelMember* member : m_defaultLabelled) {
            // Sizes are brought up to date before the labels are placed around their owner.
            member->UpdateLabelSizes();
            member->UpdateLabelPositions();
        }
        // Name offsets count only where the file's positions were used; around nodes laid out
        // afresh they would mean nothing.
        if (m_keepGeometry && !m_own) {
            for (size_t i = 0; i < m_members.size(); ++i) {
                const CKPnmlNet::Node& node = m_net.nodes[i];
                // Only a name label added by default is moved. The offset is added unscaled, even
                // if the positions were spread, and the label keeps its computed size.
                CKLabel* name = m_members[i]->m_labels[0];
                if (node.nameOffset && name && m_defaultName[i])
                    name->m_rect = Rect(RoundToInt(m_members[i]->m_center.x() + node.nameOffset->x()),
                                        RoundToInt(m_members[i]->m_center.y() + node.nameOffset->y()),
                                        name->m_rect.width, name->m_rect.height);
            }
        }
        // Routing arcs and placing default labels moved every label of those owners; labels of
        // our own go back where they were stored.
        for (const auto& [label, rect] : m_ownLabels)
            label->m_rect = rect;
        if (m_orphanedLabels > 0)
            m_warnings << QStringLiteral("%1 label(s) of our own claim a slot that another label holds; they are "
                                         "kept without owner").arg(m_orphanedLabels);

        // Checked before the document changes: a failure must leave it as it was.
        CTessellorDoc scratch;
        // Reads the settings into a throwaway document, purely to find errors.
        if (!ApplySettings(scratch))
            return false;

        DrawObjectList objects;
        // Going through the slots in turn gives the final list order, with each object's default
        // labels directly ahead of it.
        for (const auto& slot : m_slots)
            objects.insert(objects.end(), slot.begin(), slot.end());
        // Our own tool-specific data can carry token counts and capacities that a net file
        // refuses; a net saved from such an import could not be opened again.
        if (const QString problem = CTessellorDoc::PlaceCountError(objects); !problem.isEmpty())
            return Fail(problem);
        // The old contents go here. Every check that can refuse the net has to stay above this
        // line.
        doc.DeleteContents();
        // The result needs no test: failure depends only on the net's data, which has just been
        // read into the scratch document without error.
        ApplySettings(doc);
        if (!m_own) {
            // Read again after ApplySettings, so that storing the counters does not undo what it
            // set. Our own files keep the counters that ApplySettings left.
            CKDocumentSettings settings = doc.Settings();
            settings.placeCounter = HighestDefaultNumber(m_members, true);
            settings.transitionCounter = HighestDefaultNumber(m_members, false);
            settings.arcCounter = m_arcNames;
            doc.SetSettings(settings);
        }
        // Ownership passes to the document, so the loop below must release every pointer;
        // otherwise the Importer's destructor would delete objects the document still holds.
        doc.AddObjects(objects);
        for (auto& object : m_owned)
            (void)object.release();
        // Has to follow AddObjects, because it measures the objects in the document's list.
        if (!m_own)
            GrowSheet(doc);
        doc.SetModifiedFlag(true);
        return true;
    }

    CKPnmlNet& m_net;
    QStringList& m_warnings;
    QString& m_error;
    const CKPnmlImport::Options& m_options;
    // True when the file carries our settings block; set once at the start of Run().
    bool m_own = false;
    bool m_keepGeometry = false;
    // Handed to the layout as the grid spacing; nothing here changes it.
    int m_gridSpacing = 10;
    int m_arcNames = 0;
    int m_orphanedLabels = 0;
    QHash<QString, int> m_nodeIndex;
    // Id of a reference to the index of the node it finally means.
    QHash<QString, int> m_referenced;
    std::vector<std::pair<int, int>> m_arcEnds;
    std::vector<Point> m_centres;
    std::vector<std::vector<Point>> m_bends;
    // The one owner of all new objects until Fill() ends; the other containers hold plain pointers
    // to them.
    std::vector<std::unique_ptr<CKDrawObject>> m_owned;
    std::vector<std::vector<CKDrawObject*>> m_slots;
    std::vector<CKNetMember*> m_members;
    std::vector<CKConnector*> m_arcs;
    // Arcs whose first and last vertices are still node centres.
    std::vector<CKConnector*> m_endsToRoute;
    std::vector<std::pair<CKLabel*, Rect>> m_ownLabels;
    // Per member: its name label is one AddDefaultLabels added.
    std::vector<bool> m_defaultName;
    std::vector<CKLabelMember*> m_defaultLabelled;
    // Possible label owners by file id: nodes, arcs and stored objects. It is filled only when
    // m_findById is set, as is m_memberById, which holds just the members that stored connectors
    // can attach to.
    QHash<QString, CKLabelMember*> m_labelOwners;
    QHash<QString, CKNetMember*> m_memberById;
    bool m_findById = false;
};

} // namespace

bool CKPnmlImport::FromDevice(QIODevice& device, CTessellorDoc& document, QStringList& warnings, QString& error)
{
    return FromDevice(device, document, warnings, error, Options());
}

bool CKPnmlImport::FromDevice(QIODevice& device, CTessellorDoc& document, QStringList& warnings, QString& error,
                              const Options& options)
{
    // Both outputs start empty, so nothing from an earlier import can be taken for a result of
    // this one.
    warnings.clear();
    error.clear();
    CKPnmlReader reader;
    if (!reader.Read(device)) {
        error = reader.Error();
        return false;
    }
    // Messages gather in a local list and reach the caller only on success; after a failure the
    // warnings are empty and only the error speaks.
    QStringList found = reader.Warnings();
    const QString netName = reader.Net().name;
    try {
        // The temporary Importer ends with this statement, which deletes any objects the document
        // did not take over.
        if (!Importer(reader.Net(), found, error, options).Run(document))
            return false;
    } catch (const std::bad_alloc&) {
        // A net too large for memory is reported like any other failure instead of ending the
        // program.
        error = QStringLiteral("not enough memory for the net");
        return false;
    }
    warnings = found;
    // Written on success only; after a failure the caller's string is unchanged.
    if (options.netName)
        *options.netName = netName;
    return true;
}

QString CKPnmlImport::Title(const QString& path, const QString& netName)
{
    // A title is one line: line breaks and runs of blanks in a name become single spaces.
    const QString name = netName.simplified();
    if (!name.isEmpty())
        return name;
    // A file called model.pnml, in whatever case, says little, so its folder gives the title:
    // "Foo/model.pnml" becomes "Foo". Otherwise only the last suffix is dropped, and "a.b.pnml"
    // becomes "a.b".
    const QFileInfo file(path);
    const QString folder = file.absoluteDir().dirName();
    if (file.fileName().compare(QLatin1String("model.pnml"), Qt::CaseInsensitive) == 0 && !folder.isEmpty())
        return folder;
    return file.completeBaseName();
}

bool CKPnmlImport::FromBytes(const QByteArray& bytes, CTessellorDoc& document, QStringList& warnings, QString& error)
{
    QBuffer buffer;
    // The data is set before opening, as QBuffer does not take new data while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return FromDevice(buffer, document, warnings, error);
}

bool CKPnmlImport::FromFile(const QString& path, CTessellorDoc& document, QStringList& warnings, QString& error)
{
    return FromFile(path, document, warnings, error, Options());
}

bool CKPnmlImport::FromFile(const QString& path, CTessellorDoc& document, QStringList& warnings, QString& error,
                            const Options& options)
{
    // A FIFO or a device would block the open or never end; the reader streams a regular file.
    QFile file(path);
    // The kind of file is checked before the open, as the open itself could already block. Only if
    // that check left no message does the file's own error text apply.
    if (!CKRegularFile::IsRegular(path, error) || !file.open(QIODevice::ReadOnly)) {
        // FromDevice clears the warnings otherwise, but it is not reached on this path.
        warnings.clear();
        if (error.isEmpty())
            error = file.errorString();
        return false;
    }
    return FromDevice(file, document, warnings, error, options);
}
