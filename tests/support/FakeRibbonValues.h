// A ribbon for tests: keeps the value shown per command id, records every list pushed to it and
// keeps which contextual categories are shown. Installed for its lifetime. Int, Text and Color
// make the value a control sends with its command.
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

    std::map<int, CKPropertyValue> m_controls; // the value each control shows
    PropertyList m_pushed;              // every value pushed, in order
    std::vector<PropertyList> m_shown;  // every list pushed, in order
    std::set<int> m_categories;         // visible contextual categories
    int m_activeCategory = 0;           // the one last brought forward, 0 for none
};
