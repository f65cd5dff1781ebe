// The main frame's exchange of values with the ribbon, as the document and the views see it.
//
// The main frame installs its implementation when it exists; without a main window (the
// command-line tool, most tests) there is none, and pushing or reading values does nothing.
#pragma once

#include "model/CKPropertyValue.h"

class CKRibbonValues {
public:
    virtual ~CKRibbonValues() = default;

    // Reads the control whose command id is value.m_id into value; false when there is none.
    virtual bool GetRibbonValue(CKPropertyValue& value) = 0;
    // Shows every value of the list on the control with its id.
    virtual void SetRibbonValues(const PropertyList& values) = 0;

    // The installed implementation, or null.
    static CKRibbonValues* Instance();
    static void SetInstance(CKRibbonValues* values);
};
