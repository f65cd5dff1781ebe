// A group of drawing objects, known only from stored files. The editor never makes one; a group
// enters a document only by loading a "CKGroup" record, which carries no data. It behaves in
// every way as a rectangle with its own attributes; its members are neither drawn nor moved.
#pragma once

#include "model/CKRect.h"

#include <memory>
#include <vector>

class CKGroup : public CKRect {
    TL_DECLARE_CLASS(CKGroup)
public:
    // Object built for loading: empty rectangle, all colours opaque black, no members.
    CKGroup() = default;

    // A group record is the class reference alone: nothing is written or read.
    void Serialize(CArchive& ar) override;

    // The members, owned by the group.
    std::vector<std::unique_ptr<CKDrawObject>> m_children;
};
