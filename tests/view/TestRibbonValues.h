// A ribbon for tests: holds one value per command id, answers reads from it and records what is
// pushed to it. Installed for the lifetime of the object.
#pragma once

#include "document/CKRibbonValues.h"

#include <map>

class TestRibbonValues : public CKRibbonValues {
public:
    TestRibbonValues() { SetInstance(this); }
    ~TestRibbonValues() override { SetInstance(nullptr); }

    bool GetRibbonValue(CKPropertyValue& value) override
    {
        const auto found = m_controls.find(value.m_id);
        if (found == m_controls.end())
            return false;
        value.CopyFrom(found->second);
        return true;
    }

    void SetRibbonValues(const PropertyList& values) override
    {
        for (const CKPropertyValue& value : values) {
            m_controls.insert_or_assign(value.m_id, value);
            m_pushed.push_back(value);
        }
    }

    // Puts a value on the control with the value's id.
    void SetControl(const CKPropertyValue& value) { m_controls.insert_or_assign(value.m_id, value); }

    std::map<int, CKPropertyValue> m_controls;
    PropertyList m_pushed;
};
