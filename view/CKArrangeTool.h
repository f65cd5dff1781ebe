// Changes the stacking order of the selected objects in the document's object list (the list
// order is the drawing order, first = bottom-most).
#pragma once

class CTessellorView;

class CKArrangeTool {
public:
    enum Command { BringToFront = 820, BringForward = 821, SendBackward = 822, SendToBack = 823 };

    explicit CKArrangeTool(CTessellorView* view);
    virtual ~CKArrangeTool() = default;

    void Arrange(int id);

private:
    CTessellorView* m_view;
};
