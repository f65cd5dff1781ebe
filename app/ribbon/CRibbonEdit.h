// The ribbon edit of the position and size fields (X, Y, CX, CY). It behaves as any ribbon edit;
// only showing a value differs: the text goes into this edit alone, and the window writes the
// other edits with the same command itself.
#pragma once

#include "app/ribbon/CKRibbonEdit.h"

class CRibbonEdit : public CKRibbonEdit {
    Q_OBJECT
public:
    using CKRibbonEdit::CKRibbonEdit;

    void SetText(const QString& text) override { SetTextQuietly(text); }
};
