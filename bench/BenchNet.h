// The net the file benchmarks work on: a chain place -> transition -> place ... with arcs, name
// and weight labels and a few shapes, about `objects` objects in all.
#pragma once

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"

inline void BuildNet(CTessellorDoc& doc, int objects)
{
    doc.OnNewDocument();
    DrawObjectList list;
    list.reserve(size_t(objects));
    CKNetMember* previous = nullptr;
    for (int i = 0; int(list.size()) + 4 <= objects; ++i) {
        CKNetMember* member = (i % 2 == 0) ? static_cast<CKNetMember*>(new CKPosition) : new CKTransition;
        member->m_center = Point(50 * (i % 100), 50 * (i / 100));
        member->m_name = QStringLiteral("N%1").arg(i);
        list.push_back(member);
        list.push_back(new CKLabel(member, 0, true));
        if (previous) {
            auto* arc = new CKConnector(previous->m_center);
            arc->m_points.back() = member->m_center;
            arc->SetSource(previous, false);
            arc->SetTarget(member, false);
            list.push_back(arc);
            list.push_back(new CKLabel(arc, 1, false));
        }
        previous = member;
    }
    while (int(list.size()) < objects)
        list.push_back(new CKRect(Point(int(list.size()), 0), CKRect::Rectangle));
    doc.AddObjects(list);
}
