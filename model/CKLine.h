// The two-point line of the first program version. Files of that version contain it; it behaves
// in every way as an open CKPoly and differs only in its class name and its old file layout.
// The editor never creates one.
#pragma once

#include "model/CKPoly.h"

class CKLine : public CKPoly {
    TL_DECLARE_CLASS(CKLine)
public:
    // Object built for loading.
    CKLine() = default;

    void Serialize(CArchive& ar) override;

private:
    void SerializeLegacy(CArchive& ar);
};
