// Creates places, transitions and arcs, each with its two labels and a fresh default name. An
// arc starts on the member under the press and is dragged to the member it should end on.
#pragma once

#include "view/CTracker.h"

#include <vector>

class CKConnector;
class CKDrawObject;
class CKNetMember;

class CNetObjectTool : public CTracker {
public:
    explicit CNetObjectTool(CTessellorView* view);

    // A left-button press at a point in client pixels with the view's current tool.
    void OnLButtonDown(int keyFlags, QPoint clientPoint);

    // Creation from the keyboard, each one undo step; the new object is selected and returned
    // (null when nothing was made). A place or transition of the tool at a logical point
    // (snapped like a press); an arc from one member to another with its default course (null
    // when the connection rule refuses it).
    CKDrawObject* CreateMemberAt(int toolId, Point point);
    CKConnector* CreateArcBetween(CKNetMember* source, CKNetMember* target);

    // Forgets the arc as well: it may be deleted right after.
    void AbandonGesture() override;
    void OnUpdate(QPainter* dc, int flags) override;
    int OnEndTrack(int result) override;

protected:
    // The object being created, only during its press; afterwards it belongs to the document.
    CKDrawObject* m_object = nullptr;
    Point m_pressPoint;

private:
    // Builds the object for the tool with its labels, in the order they join the document.
    std::vector<CKDrawObject*> CreateMember(int toolId, Point point);
    std::vector<CKDrawObject*> CreateArc(Point point);
    // Finishes an arc's drag (a click gives it its default course) and shows the new object;
    // closes the step.
    void FinishObject(int result);
};
