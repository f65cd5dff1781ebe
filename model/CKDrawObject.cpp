/*
 * Supplies do-nothing or "no" answers for the drawing-object interface, so that a concrete class
 * overrides just the operations that apply to it. The exception is handle hit testing, which works
 * for a class as soon as it overrides GetHandleRect.
 */
#include "model/CKDrawObject.h"

TL_IMPLEMENT_CLASS(CKDrawObject, CObject)
TL_IMPLEMENT_CLASS(CKUpdateObject, CObject)

void CKDrawObject::SetID(int) {}
int CKDrawObject::GetID() const { return 0; }
void CKDrawObject::Draw(QPainter&, const DrawResources&) {}
void CKDrawObject::DrawSelection(QPainter&, const SelectionStyle&) {}
bool CKDrawObject::GetProperties(PropertyList&) { return false; }
bool CKDrawObject::SetProperties(const PropertyList&) { return false; }
CKLabelMember* CKDrawObject::GetLabelMember() { return nullptr; }
void CKDrawObject::SetDefaultGeometry() {}
void CKDrawObject::MoveHandle(Point, int) {}
bool CKDrawObject::HitTest(Point) { return false; }
bool CKDrawObject::IntersectsRect(const RECT&) { return false; }

// Asks for handle squares from 1 upward and stops at the first number GetHandleRect refuses. A
// class must therefore number its handles without gaps. Where squares overlap, the lower number
// wins.
int CKDrawObject::HitTestHandle(Point point)
{
    Rect square;
    for (int handle = 1; GetHandleRect(square, handle); ++handle)
        if (square.Contains(point))
            return handle;
    return 0;
}

CursorShape CKDrawObject::GetHandleCursor(Point) { return std::nullopt; }

bool CKDrawObject::GetHandleRect(Rect& out, int)
{
    out = Rect();
    return false;
}

void CKDrawObject::GetTransformPoints(PointList&) {}
void CKDrawObject::SetTransformPoints(const PointList&, const QTransform&) {}
bool CKDrawObject::InsertPoint(int&, Point) { return false; }
bool CKDrawObject::RemovePoint(int) { return false; }
bool CKDrawObject::Reset() { return false; }
