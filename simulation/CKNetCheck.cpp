// The check of a net before it is played.
#include "simulation/CKNetCheck.h"

#include "model/CKConnector.h"
#include "simulation/CKFiringRule.h"

QString CKNetCheck::ArcWeightError(const std::list<CKDrawObject*>& objects)
{
    for (const CKDrawObject* object : objects) {
        const auto* arc = dynamic_cast<const CKConnector*>(object);
        if (!arc || !arc->m_source || !arc->m_target || CKFiringRule::WeightAllowed(arc->m_weight))
            continue;
        return QStringLiteral("Error: Arc %1 has weight %2, the least allowed is 1\r\n").arg(arc->m_name).arg(arc->m_weight);
    }
    return {};
}
