// What the document manager needs of the window that shows the documents: a window per
// document, bringing one forward, closing them, and which document and zoom are active. The main
// frame is the one implementation; tests of the manager give a small one of their own.
#pragma once

class CTessellorDoc;

class CKDocumentWindows {
public:
    virtual ~CKDocumentWindows() = default;

    // Gives the document a window of its own, in front.
    virtual void OpenWindow(CTessellorDoc* document) = 0;
    // Brings the document's first window to the front, with the keyboard when asked.
    virtual void ShowDocument(CTessellorDoc* document, bool focus) = 0;
    // Closes every window of the document, or every window when null; the panes that follow a
    // document let go of it first.
    virtual void CloseWindows(CTessellorDoc* document) = 0;
    // The document of the active window (null without one) and the zoom it is shown at.
    virtual CTessellorDoc* GetActiveDocument() const = 0;
    virtual int GetActiveZoomPercent() const = 0;
    // Documents came, went or were saved: commands and titles follow.
    virtual void DocumentsChanged() = 0;
};
