// The ribbon as the rest of the program sees it: the values it shows for the selection and the
// document, by command id, and its two contextual categories, shown, hidden and brought forward
// by the tools. What the user types or picks there reaches the program with its command.
//
// The main frame installs its implementation when it exists; without a main window (the
// command-line tool, most tests) there is none, and pushing or reading values does nothing.
#pragma once

#include "model/CKPropertyValue.h"

class CKRibbonValues {
public:
    virtual ~CKRibbonValues() = default;

    // Shows every value of the list on the control with its id.
    virtual void SetRibbonValues(const PropertyList& values) = 0;

    // Hides every contextual category; true when one of them was shown.
    virtual bool HideContextCategories() = 0;
    // Shows the contextual category with this context id (it stays in the background).
    virtual void ShowContextCategory(int contextId) = 0;
    // Shows the contextual category and makes it the active one, unless the ribbon is minimised.
    virtual void ActivateContextCategory(int contextId) = 0;
    virtual bool IsContextCategoryVisible(int contextId) const = 0;
    // Brings the contextual category forward and puts the keyboard focus into its first field,
    // so the properties of what was double-clicked can be typed at once; false when there is no
    // such field.
    virtual bool FocusContextCategory(int contextId)
    {
        (void)contextId;
        return false;
    }

    // The installed implementation, or null.
    static CKRibbonValues* Instance();
    static void SetInstance(CKRibbonValues* values);
};
