// The documents of the window as files: new, open, import (PNML), save, save as, close, the
// recent files and the exports (PNML and pictures of the sheet).
//
// Every file is read through the document template, whatever its kind, and gets a window through
// the document windows; a file that is already open is brought forward instead. Files that were
// opened, imported or saved go first in the recent files. Failures are reported through the
// prompts and answered with null or false; a document whose file could not be written keeps its
// previous file, its path and its changes.
#pragma once

#include "app/CKMultiDocTemplate.h"

#include <QCoreApplication>
#include <QString>

class CKDocumentWindows;
class CKRecentFileList;
class CKUserPrompts;
class CTessellorDoc;

class CKDocumentManager {
    Q_DECLARE_TR_FUNCTIONS(CKDocumentManager)
public:
    CKDocumentManager(CKMultiDocTemplate* docTemplate, CKRecentFileList* recentFiles, CKDocumentWindows* windows,
                      CKUserPrompts* prompts);
    CKDocumentManager(const CKDocumentManager&) = delete;
    CKDocumentManager& operator=(const CKDocumentManager&) = delete;

    // Who answers the questions from now on (tests answer themselves).
    void SetPrompts(CKUserPrompts* prompts) { m_prompts = prompts; }

    // ---- New, open, import
    CTessellorDoc* NewDocument();
    // Opens the file in a new window, or brings forward the window that already shows it. PNML
    // files are imported. A file that cannot be read is reported and gives null.
    CTessellorDoc* OpenDocumentFile(const QString& path);
    // Imports a PNML net as a new, unsaved document named after the file, whatever the file's
    // extension; what the import dropped or changed is shown.
    CTessellorDoc* ImportPnml(const QString& path);
    // Open and Import PNML: the files the user chooses.
    void OnFileOpen();
    void OnFileImport();
    // Opens an entry of the recent files; one that no longer opens leaves the list.
    void OpenRecentFile(int index);

    // ---- Save
    // Saves under the path without asking anything but the conversion question.
    bool SaveDocument(CTessellorDoc* document, const QString& path);
    // Saves under the document's path, or asks for one when it has none.
    bool SaveDocument(CTessellorDoc* document);
    bool SaveDocumentAs(CTessellorDoc* document);
    // Asks whether an old-format net may be converted as it is saved; a refusal ends that save
    // without an error message.
    bool ConfirmConversion(const QString& message);

    // ---- Close
    // Closes the document with its windows, after asking about unsaved changes; false when the
    // user cancelled.
    bool CloseDocument(CTessellorDoc* document);
    // Asks about every modified document, then closes all of them; false when cancelled.
    bool CloseAllDocuments();

    // ---- Export
    // Writes the document as PNML, or its sheet as a picture (PNG, SVG or PDF by the extension)
    // at a zoom in percent: the whole sheet, or only the net with a margin; the editing grid only
    // when asked. The target is replaced only by a complete file; a failure is reported and
    // gives false.
    bool ExportPnml(CTessellorDoc* document, const QString& path);
    bool ExportPicture(CTessellorDoc* document, const QString& path, int zoom = 100, bool netOnly = false,
                       bool grid = false);
    // The margin around the net in a picture of the net only, in sheet units.
    static constexpr int PictureMargin = 20;
    // Export PNML and Export Picture of the active document: the target (and the picture's
    // area) the user chooses.
    void OnExportPnml();
    void OnExportPicture();

private:
    // Reads the file as a document of the kind and gives it a window.
    CTessellorDoc* Open(const QString& path, CKMultiDocTemplate::FileKind kind);
    // Whether unsaved changes of the document may go: saves them when the user says so.
    bool MaybeSave(CTessellorDoc* document);
    // The name an export of the document suggests, with the extension.
    static QString ExportName(const CTessellorDoc* document, const QString& extension);
    void ShowError(const QString& format, const QString& path, const QString& cause);

    CKMultiDocTemplate* m_template;
    CKRecentFileList* m_recentFiles;
    CKDocumentWindows* m_windows;
    CKUserPrompts* m_prompts;
    bool m_conversionCancelled = false;
};
