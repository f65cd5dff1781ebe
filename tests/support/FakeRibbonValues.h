// A ribbon for tests: holds one value per command id, answers reads from it, records every list
// pushed to it and keeps which contextual categories are shown. Installed for its lifetime.
#pragma once

#include "model/CKRibbonValues.h"

#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class FakeRibbonValues : public CKRibbonValues {
public:
    FakeRibbonValues() { SetInstance(this); }
    ~FakeRibbonValues() override { SetInstance(nullptr); }
    FakeRibbonValues(const FakeRibbonValues&) = delete;
    FakeRibbonValues& operator=(const FakeRibbonValues&) = delete;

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
        m_shown.push_back(values);
    }

    bool HideContextCategories() override
    {
        const bool any = !m_categories.empty();
        m_categories.clear();
        m_activeCategory = 0;
        return any;
    }
    void ShowContextCategory(int contextId) override { m_categories.insert(contextId); }
    void ActivateContextCategory(int contextId) override
    {
        m_categories.insert(contextId);
        m_activeCategory = contextId;
    }
    bool IsContextCategoryVisible(int contextId) const override { return m_categories.count(contextId) > 0; }

    // Puts a value on the control with the value's id.
    void SetControl(const CKPropertyValue& value) { m_controls.insert_or_assign(value.m_id, value); }
    void SetInt(int id, int v) { m_controls[id] = CKPropertyValue(id); m_controls[id].SetInt(v); }
    void SetText(int id, const QString& v) { m_controls[id] = CKPropertyValue(id); m_controls[id].SetText(v); }
    void SetColor(int id, uint32_t v) { m_controls[id] = CKPropertyValue(id); m_controls[id].SetColor(v); }

    std::map<int, CKPropertyValue> m_controls;
    PropertyList m_pushed;              // every value pushed, in order
    std::vector<PropertyList> m_shown;  // every list pushed, in order
    std::set<int> m_categories;         // visible contextual categories
    int m_activeCategory = 0;           // the one last brought forward, 0 for none
};
