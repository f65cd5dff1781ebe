/*
 * Tests the arcs of one transition against CKFiringRule, for a plain yes or no or for readable
 * text. ArcsAllow stops at the first blocking arc, while BlockingReasons visits them all and
 * collects a line per block, inputs before outputs. Both pass the same values to the rule, so the
 * list is empty exactly when ArcsAllow returns true.
 */
#include "simulation/CKFireCheck.h"

#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKFiringRule.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKFireCheck", text);
}

// The place at the other end of an arc of the transition, or null for a loose end.
const CKPosition* PlaceOf(const CKNetMember* member)
{
    return dynamic_cast<const CKPosition*>(member);
}

QString PlaceName(const CKPosition& place)
{
    return place.m_name.isEmpty() ? Tr("(unnamed place)") : place.m_name;
}

// Why an input arc blocks, or an empty text when it does not.
QString InputReason(const CKConnector& arc)
{
    // An arc with no place at this end never blocks. ArcsAllow skips it likewise, or the two
    // answers would differ.
    const CKPosition* place = PlaceOf(arc.m_source);
    if (!place)
        return QString();
    const int held = place->m_tokens;
    // With weight 2 and 1 token held, a normal or test arc blocks (1 < 2) and an inhibitor arc
    // does not; with 2 held it is the other way round.
    if (!CKFiringRule::InputBlocks(arc.m_kind, held, arc.m_weight))
        return QString();
    if (arc.m_kind == CKConnector::Inhibitor)
        return Tr("%1 holds %2 tokens: the inhibitor arc allows fewer than %3")
            .arg(PlaceName(*place)).arg(held).arg(arc.m_weight);
    return Tr("%1 holds %2 tokens, the arc needs %3").arg(PlaceName(*place)).arg(held).arg(arc.m_weight);
}

// Why an output arc blocks, or an empty text when it does not.
QString OutputReason(const CKConnector& arc)
{
    const CKPosition* place = PlaceOf(arc.m_target);
    if (!place)
        return QString();
    const int held = place->m_tokens;
    // Capacity 5 with 4 held leaves room for 1, so a normal arc of weight 2 blocks; an inhibitor
    // arc of that weight blocks only from 7 held upwards.
    if (!CKFiringRule::OutputBlocks(arc.m_kind, held, place->m_capacity, arc.m_weight))
        return QString();
    if (arc.m_kind == CKConnector::Inhibitor)
        return Tr("%1 holds %2 tokens, over its capacity %3: the inhibitor arc holds")
            .arg(PlaceName(*place)).arg(held).arg(place->m_capacity);
    return Tr("%1 is full: %2 of %3 tokens, the arc adds %4")
        .arg(PlaceName(*place)).arg(held).arg(place->m_capacity).arg(arc.m_weight);
}

} // namespace

namespace CKFireCheck {

bool ArcsAllow(const CKTransition& transition)
{
    for (const CKConnector* arc : transition.m_inputArcs) {
        const CKPosition* place = PlaceOf(arc->m_source);
        if (place && CKFiringRule::InputBlocks(arc->m_kind, place->m_tokens, arc->m_weight))
            return false;
    }
    for (const CKConnector* arc : transition.m_outputArcs) {
        const CKPosition* place = PlaceOf(arc->m_target);
        if (place && CKFiringRule::OutputBlocks(arc->m_kind, place->m_tokens, place->m_capacity, arc->m_weight))
            return false;
    }
    // A transition without arcs gets here too and counts as allowed.
    return true;
}

QStringList BlockingReasons(const CKTransition& transition)
{
    QStringList reasons;
    for (const CKConnector* arc : transition.m_inputArcs) {
        const QString reason = InputReason(*arc);
        if (!reason.isEmpty())
            reasons.append(reason);
    }
    for (const CKConnector* arc : transition.m_outputArcs) {
        const QString reason = OutputReason(*arc);
        if (!reason.isEmpty())
            reasons.append(reason);
    }
    return reasons;
}

} // namespace CKFireCheck
