// Copies the selection of a view to the clipboard and pastes clipboard content into the view's
// document, cascading repeated pastes and giving pasted places, transitions and arcs fresh names.
//
// The clipboard holds one archive: a fresh copy identifier (a GUID in braces), the object count
// and the object records, under a private format named after "Tessellor 1.0 Format".
#pragma once

#include "view/CSelectTool.h"

#include <QString>

class CArchive;
class CTessellorView;

class CKClipboardTool {
public:
    explicit CKClipboardTool(CTessellorView* view);
    virtual ~CKClipboardTool() = default;

    void Copy();
    // Reads the clipboard's block in our format into the view's document; false when there is
    // none, the simulation is on or the block cannot be read (nothing is added then).
    bool Paste();
    // Stores the selection, or loads (pastes) the objects of an archive.
    void SerializeSelection(CArchive& ar);

    // The load half on its own: reads one clipboard block into the document (cascade, placement,
    // re-linking, fresh names, appended with fresh identifiers) and returns the pasted objects.
    // A damaged block throws the archive's error and leaves the document as it was.
    static DrawObjectList PasteInto(CArchive& ar, CTessellorDoc& document, const CTessellorDoc* copySource);

    // The MIME type the clipboard content is kept under.
    static QString ClipboardFormat();
    // True when the clipboard holds data in our format.
    static bool CanPaste();
    // The document the last copy was made from (compared only, never dereferenced).
    static const CTessellorDoc* CopySource();

private:
    DrawObjectList CollectForCopy() const;
    static void PlacePasted(CTessellorDoc& document, const DrawObjectList& objects);
    bool IsSimulating() const;

    CTessellorView* m_view;
};
