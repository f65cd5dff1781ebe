// The old two-point line: the open-polyline layout in current files, its own layout in old ones.
#include "model/CKLine.h"

#include "platform/CArchive.h"

TL_IMPLEMENT_SERIAL(CKLine, CKPoly, 2, true)

void CKLine::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        const int schema = ar.GetObjectSchema();
        // Schema 2 and a negative schema, meaning that no class record gave one, take the current
        // layout; other values take the old one.
        if (schema >= 0 && schema != 2) {
            SerializeLegacy(ar);
            return;
        }
        // Sets the schema again for CKPoly::Serialize, because in MFC reading it resets it to -1.
        ar.SetObjectSchema(schema);
    }
    CKPoly::Serialize(ar);
}

void CKLine::SerializeLegacy(CArchive& ar)
{
    Point from, to;
    uint16_t dashStyle = 0, width = 0;
    uint32_t lineColor = 0;
    ar >> from >> to >> dashStyle >> width >> lineColor;
    m_points = {from, to};
    m_dashStyle = FromLegacyDashStyle(dashStyle);
    m_penWidth = width;
    m_lineColor = FromLegacyColor(lineColor);
    m_fillStyle = -2;
    m_closed = false;
    m_noLine = false;
    // The bounds derive from the points, so this must follow their assignment.
    RecalcBounds();
}
