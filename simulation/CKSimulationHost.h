// What the simulation engine needs of the document that owns it. CTessellorDoc implements it;
// keeping it an interface lets the engine sit below the document layer and be tested alone.
#pragma once

#include <list>
#include <vector>

class CKDrawObject;
class CKEditorEvent;
class CKOutputTab;
class CObject;

class CKSimulationHost {
public:
    // The hints of UpdateViews the engine sends.
    enum Hint { HintRedrawAll = 0, HintRedrawObject = 2 };

    virtual ~CKSimulationHost() = default;

    // The net's top-level objects in list (drawing) order.
    virtual const std::list<CKDrawObject*>& GetObjectList() const = 0;
    // Editor-event listeners in registration order.
    virtual const std::vector<CKEditorEvent*>& GetEditorListeners() const = 0;
    // The document's output tab, or null when it has none.
    virtual CKOutputTab* GetOutputTab() const = 0;
    // UpdateAllViews(null sender, hint, object) of the document.
    virtual void UpdateViews(int hint, CObject* object) = 0;
};
