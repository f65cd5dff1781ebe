// One typed value carrying an attribute of a drawing object, a document setting or a simulation
// setting between the objects, the document, the view and the ribbon.
//
// Every value is tagged with a property identifier, which is also the command identifier of the
// ribbon control that shows it. An entry of type None asks for a value; GetProperties fills it.
// When several objects fill one list in turn, m_mixed records that two of them disagreed.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

class CKPropertyValue {
public:
    enum Type { None = 0, Bool = 1, Float = 2, Int = 3, Color = 4, Text = 5 };

    explicit CKPropertyValue(int id = 0);

    // Copying a record into another carries only the type, the identifier and the one value field
    // the source's type uses; the target's other fields and its mixed mark stay as they were.
    // A copy-constructed record therefore starts fresh and then takes those fields.
    CKPropertyValue(const CKPropertyValue& other);
    CKPropertyValue& operator=(const CKPropertyValue& other);
    CKPropertyValue& CopyFrom(const CKPropertyValue& other);

    // Moving relocates the whole record, so that growing, inserting into or erasing from a
    // PropertyList keeps every entry intact, mixed mark included.
    CKPropertyValue(CKPropertyValue&& other) noexcept = default;
    CKPropertyValue& operator=(CKPropertyValue&& other) noexcept = default;

    // Setters used by GetProperties. The "Checked" forms set m_mixed first when the record already
    // holds a different value of the same type (the mixed check of the property tables).
    void SetBool(bool value);
    void SetBoolChecked(bool value);
    void SetFloat(float value);
    void SetFloatChecked(float value);
    void SetInt(int value); // always mixed-checked
    void SetIntUnchecked(int value);
    void SetColor(uint32_t argb);
    void SetColorChecked(uint32_t argb);
    void SetText(const QString& text);

    // Conversions used by SetProperties. AsInt limits to the upper bound and then raises to the
    // lower one; AsFloat limits to the upper bound and replaces anything not above the lower
    // bound (NaN included) by the lower bound.
    bool AsBool() const;
    int AsInt(int lower = std::numeric_limits<int>::min(), int upper = std::numeric_limits<int>::max()) const;
    float AsFloat(float lower = -std::numeric_limits<float>::max(),
                  float upper = std::numeric_limits<float>::max()) const;
    QString AsText() const;

    int m_type = None;
    int m_id = 0;
    union {
        bool b;
        float f;
        int32_t i;
    } m_value{};
    uint32_t m_color = 0xFF000000u;
    QString m_text;
    bool m_mixed = false;
};

using PropertyList = std::vector<CKPropertyValue>;
