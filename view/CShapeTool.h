// Creates the plain drawing shapes (rectangle, rounded rectangle, ellipse, line, polygon, text
// box) with a press and a drag; a click without a drag gives the shape its default size.
#pragma once

#include "view/CTracker.h"

class CKDrawObject;

class CShapeTool : public CTracker {
public:
    explicit CShapeTool(CTessellorView* view);

    // A left-button press at a point in client pixels with the view's current tool.
    void OnLButtonDown(int keyFlags, QPoint clientPoint);

    // Forgets the shape as well: it may be deleted right after.
    void AbandonGesture() override;
    void OnUpdate(QPainter* dc, int flags) override;
    int OnEndTrack(int result) override;

    // The shape for a tool id at a point, or null for an id that creates no shape.
    static CKDrawObject* CreateShape(int toolId, Point point);
    // The name of the undo step that creating a shape with the tool makes.
    static QString StepName(int toolId);

protected:
    // The object being created, only during its press; afterwards it belongs to the document.
    CKDrawObject* m_object = nullptr;
    Point m_pressPoint;

private:
    // Gives a shape created by a click its default size and tells the views; closes the step.
    void FinishShape(int result);
};
