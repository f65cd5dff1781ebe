// Changes the stacking order of the selected objects in the document's object list (the list
// order is the drawing order, first = bottom-most).
#pragma once

class CTessellorView;

class CKArrangeTool {
public:
    explicit CKArrangeTool(CTessellorView* view);
    virtual ~CKArrangeTool() = default;

    void Arrange(int id);

private:
    CTessellorView* m_view;
};
