// What a document tells the windows that show it: every registered view hears about each change
// through OnUpdate, with the view that caused it (or null), a hint saying what changed and an
// optional object the hint refers to.
#pragma once

class CObject;

class CView {
public:
    virtual ~CView() = default;
    virtual void OnUpdate(CView* sender, int hint, CObject* object) = 0;
};
