// The owner side of labels: places, transitions and arcs each show up to two labels (slot 0 the
// name, slot 1 one property). The owner answers the texts and decides where its labels sit; the
// labels themselves are separate objects of the document's list and are not owned here.
#pragma once

#include "model/CKPropertyValue.h"
#include "platform/Geometry.h"

#include <QString>

#include <array>

class CKLabel;

class CKLabelMember {
public:
    virtual ~CKLabelMember() = default;

    virtual int GetID() const = 0;
    // The text for the label of that index; false when the owner has none for it.
    virtual bool GetLabelText(QString& text, int index) = 0;
    // Puts both labels at their places relative to the owner (only their x and y change).
    virtual void UpdateLabelPositions() = 0;

    // Re-measures each existing label (slot 0, then slot 1).
    void UpdateLabelSizes();
    // The "label shown" toggles, ID_PROP_NAME_LABEL and ID_PROP_VALUE_LABEL (the latter
    // counts only while the name label exists too). False when the value is neither or its
    // label is missing; the value is then left untouched.
    bool GetLabelShown(CKPropertyValue& value) const;
    bool SetLabelShown(const CKPropertyValue& value);

    // Union of the extended bounds of the existing labels; empty when there is none.
    Rect& GetLabelsBounds(Rect& out);

    std::array<CKLabel*, 2> m_labels{nullptr, nullptr};

protected:
    CKLabelMember() = default;
    CKLabelMember(const CKLabelMember&) = default;
    CKLabelMember& operator=(const CKLabelMember&) = default;
};
