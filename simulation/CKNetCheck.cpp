// The check of a net before it is played.
#include "simulation/CKNetCheck.h"

#include "model/CKConnector.h"
#include "model/CKNetMember.h"
#include "simulation/CKFiringRule.h"

QString CKNetCheck::ArcWeightError(const std::list<CKDrawObject*>& objects)
{
    for (const CKDrawObject* object : objects) {
        const auto* arc = dynamic_cast<const CKConnector*>(object);
        if (!arc || !arc->m_source || !arc->m_target || CKFiringRule::WeightAllowed(arc->m_weight))
            continue;
        // Arcs often have no name of their own, so the line names the arc by its ends too.
        const QString name = arc->m_name.isEmpty() ? QString() : arc->m_name + QLatin1Char(' ');
        return QStringLiteral("Error: Arc %1from %2 to %3 has weight %4, the least allowed is 1\r\n")
            .arg(name, arc->m_source->m_name, arc->m_target->m_name)
            .arg(arc->m_weight);
    }
    return {};
}
