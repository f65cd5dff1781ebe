/*
 * Carries out the file commands by combining four collaborators: the template that owns the
 * documents, the windows, the recent files and the prompts. The handlers of the menu commands only
 * collect a path and pass it on; opening and importing meet in Open, and every save that has a
 * path ends in the SaveDocument overload that takes one. A document enters the template before it
 * gets a window, and on closing its windows go before the template destroys it. The collaborators
 * are plain pointers that are not deleted here, so they must outlive their use by this object.
 */
#include "app/CKDocumentManager.h"

#include "app/CKAppStrings.h"
#include "app/CKDocumentWindows.h"
#include "app/CKRecentFileList.h"
#include "app/CKUserPrompts.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlExport.h"
#include "platform/CSafeFileWriter.h"
#include "render/CKSheetPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <vector>

namespace {

// The dot belongs to the value, because both extensions are appended directly to a base name.
const QString PnmlExtension = QStringLiteral(".pnml");
const QString PngExtension = QStringLiteral(".png");

// A name typed without an extension gets the one the file is written as.
QString WithExtension(const QString& path, const QString& extension)
{
    // Whatever follows the last dot counts as an extension: with ".png", "net" becomes "net.png",
    // while "net.svg" and "net.v2" stay as typed.
    return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

} // namespace

CKDocumentManager::CKDocumentManager(CKMultiDocTemplate* docTemplate, CKRecentFileList* recentFiles,
                                     CKDocumentWindows* windows, CKUserPrompts* prompts)
    : m_template(docTemplate), m_recentFiles(recentFiles), m_windows(windows), m_prompts(prompts)
{
}

void CKDocumentManager::ShowError(const QString& format, const QString& path, const QString& cause)
{
    // Both values go into one arg() call, so a "%2" inside the path is not taken for the place of
    // the cause.
    m_prompts->ShowError(format.arg(QDir::toNativeSeparators(path), cause));
}

// ---- New, open, import ------------------------------------------------------------------------

CTessellorDoc* CKDocumentManager::NewDocument()
{
    // The template already owns the document here; the pointer is borrowed and ends with
    // RemoveDocument.
    CTessellorDoc* document = m_template->CreateNewDocument();
    m_windows->OpenWindow(document);
    return document;
}

CTessellorDoc* CKDocumentManager::OpenDocumentFile(const QString& path)
{
    // The search goes by the stored path. An imported net has none, so opening its PNML file again
    // reads it as a further document.
    if (CTessellorDoc* open = m_template->FindDocument(path)) {
        m_windows->ShowDocument(open, true);
        return open;
    }
    return Open(path, CKMultiDocTemplate::KindOfPath(path));
}

CTessellorDoc* CKDocumentManager::ImportPnml(const QString& path)
{
    // The kind is fixed instead of taken from the extension, and no open document is looked for:
    // each import gives a new one.
    return Open(path, CKMultiDocTemplate::PnmlFile);
}

CTessellorDoc* CKDocumentManager::Open(const QString& path, CKMultiDocTemplate::FileKind kind)
{
    const bool imported = kind == CKMultiDocTemplate::PnmlFile;
    QString error;
    QStringList warnings;
    // On success the document is already in the template's list; on failure the list is unchanged
    // and error holds the cause.
    CTessellorDoc* document = m_template->OpenDocumentFile(path, kind, error, warnings);
    if (!document) {
        // Reading pushed the failed document's settings; the active document's come back.
        if (CTessellorDoc* active = m_windows->GetActiveDocument())
            active->PushSettings();
        ShowError(imported ? tr("Cannot import %1:\n%2") : tr("Cannot open %1:\n%2"), path, error);
        return nullptr;
    }
    // Only a file that was read gets here, so a failed open never enters the recent files.
    m_recentFiles->Add(path);
    m_windows->OpenWindow(document);
    if (!warnings.isEmpty())
        m_prompts->ShowWarnings(tr("Imported %1 with changes:").arg(QDir::toNativeSeparators(path)), warnings);
    return document;
}

void CKDocumentManager::OnFileOpen()
{
    // Each file stands alone: one that fails is reported and the loop goes on with the next.
    for (const QString& path : m_prompts->AskOpenFileNames())
        OpenDocumentFile(path);
}

void CKDocumentManager::OnFileImport()
{
    const QString path = m_prompts->AskImportFileName();
    if (!path.isEmpty())
        ImportPnml(path);
}

void CKDocumentManager::OpenRecentFile(int index)
{
    const QStringList files = m_recentFiles->GetFiles();
    if (index < 0 || index >= files.size())
        return;
    // The path is a copy because opening calls Add, which changes the recent files while the path
    // is still in use; Remove needs it afterwards too.
    const QString path = files[index];
    if (!OpenDocumentFile(path))
        m_recentFiles->Remove(path);
}

// ---- Save -------------------------------------------------------------------------------------

bool CKDocumentManager::SaveDocument(CTessellorDoc* document, const QString& path)
{
    // Cleared before each save, since a refusal left over from an earlier one would silence the
    // error message of this one.
    m_conversionCancelled = false;
    if (!document->OnSaveDocument(path)) {
        // A conversion the user declined is no error.
        if (!m_conversionCancelled)
            ShowError(tr("Cannot save %1:\n%2"), path, document->LastError());
        return false;
    }
    m_recentFiles->Add(path);
    m_windows->DocumentsChanged();
    return true;
}

bool CKDocumentManager::SaveDocument(CTessellorDoc* document)
{
    // New and imported documents have no path yet, so their first save asks for a name.
    if (document->GetPathName().isEmpty())
        return SaveDocumentAs(document);
    return SaveDocument(document, document->GetPathName());
}

bool CKDocumentManager::SaveDocumentAs(CTessellorDoc* document)
{
    const QString path = m_prompts->AskSaveFileName(document);
    if (path.isEmpty())
        return false;
    return SaveDocument(document, WithExtension(path, CKAppStrings::DefaultExtension()));
}

bool CKDocumentManager::ConfirmConversion(const QString& message)
{
    const bool confirmed = m_prompts->AskConversion(message);
    // The return value answers the caller, while the flag tells the running SaveDocument that a
    // failure was the user's choice.
    m_conversionCancelled = !confirmed;
    return confirmed;
}

// ---- Close ------------------------------------------------------------------------------------

bool CKDocumentManager::MaybeSave(CTessellorDoc* document)
{
    if (!document->IsModified())
        return true;
    // The user sees which net the question is about.
    m_windows->ShowDocument(document, false);
    const int answer = m_prompts->AskSaveChanges(document);
    // The result of the save decides: a cancelled file dialog or a failed write gives false, so
    // the document stays open with its changes.
    if (answer == QMessageBox::Save)
        return SaveDocument(document);
    // Every answer other than Save and Discard counts as Cancel.
    return answer == QMessageBox::Discard;
}

bool CKDocumentManager::CloseDocument(CTessellorDoc* document)
{
    if (!document || !MaybeSave(document))
        return false;
    // The windows must let go first, because RemoveDocument destroys the document; the pointer is
    // invalid after it.
    m_windows->CloseWindows(document);
    m_template->RemoveDocument(document);
    m_windows->DocumentsChanged();
    return true;
}

bool CKDocumentManager::CloseAllDocuments()
{
    // Every question first: a Cancel anywhere keeps everything open.
    std::vector<CTessellorDoc*> documents;
    // Plain pointers are collected first, so the template's own list is not being walked while
    // questions and saves run.
    for (const auto& document : m_template->GetDocuments())
        documents.push_back(document.get());
    // Saves already made stay made: with Save for the first net and Cancel for the second, the
    // first is written and both remain open.
    for (CTessellorDoc* document : documents)
        if (!MaybeSave(document))
            return false;
    m_windows->CloseWindows(nullptr);
    m_template->RemoveAllDocuments();
    m_windows->DocumentsChanged();
    return true;
}

// ---- Export -----------------------------------------------------------------------------------

bool CKDocumentManager::ExportPnml(CTessellorDoc* document, const QString& path)
{
    if (!document)
        return false;
    QStringList warnings;
    // The whole net is built in memory before the writer is given anything. Unlike a save, an
    // export leaves the recent files alone.
    const QByteArray bytes = CKPnmlExport::ToBytes(*document, &warnings);
    CSafeFileWriter writer(path);
    if (!writer.Write(bytes)) {
        ShowError(tr("Cannot export %1:\n%2"), path, writer.ErrorString());
        return false;
    }
    if (!warnings.isEmpty())
        m_prompts->ShowWarnings(tr("Exported %1; other tools will not see everything:").arg(QDir::toNativeSeparators(path)),
                                warnings);
    return true;
}

bool CKDocumentManager::ExportPicture(CTessellorDoc* document, const QString& path, int zoom, bool netOnly, bool grid)
{
    if (!document)
        return false;
    QByteArray bytes;
    QString error;
    CKSheetPainter painter(*document);
    painter.SetPictureGrid(grid);
    // Without netOnly no area is set and the painter keeps its own; the area and the grid must be
    // set before RenderPicture.
    if (netOnly)
        painter.SetPictureArea(CKSheetPainter::ContentArea(*document, PictureMargin));
    // Drawing and writing can each fail; both leave their cause in error and fall through to the
    // one message below.
    if (painter.RenderPicture(CKSheetPainter::FormatOfPath(path), zoom, bytes, error)) {
        CSafeFileWriter writer(path);
        if (writer.Write(bytes))
            return true;
        error = writer.ErrorString();
    }
    ShowError(tr("Cannot export %1:\n%2"), path, error);
    return false;
}

QString CKDocumentManager::ExportName(const CTessellorDoc* document, const QString& extension)
{
    const QFileInfo stored(document->GetPathName());
    // Only the last suffix is dropped, and the folder is kept: "/nets/a.b.old" suggests
    // "/nets/a.b.png" for a picture. A document without a path offers its title, such as
    // "TLR1.png".
    const QString base = document->GetPathName().isEmpty() ? document->GetTitle() : stored.dir().filePath(stored.completeBaseName());
    return base + extension;
}

void CKDocumentManager::OnExportPnml()
{
    CTessellorDoc* document = m_windows->GetActiveDocument();
    if (!document)
        return;
    const QString path = m_prompts->AskExportFileName(tr("Export PNML"), ExportName(document, PnmlExtension),
                                                      CKUserPrompts::PnmlFilter());
    if (!path.isEmpty())
        ExportPnml(document, WithExtension(path, PnmlExtension));
}

void CKDocumentManager::OnExportPicture()
{
    CTessellorDoc* document = m_windows->GetActiveDocument();
    if (!document)
        return;
    const QString filter = tr("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
    const QString path = m_prompts->AskExportFileName(tr("Export Picture"), ExportName(document, PngExtension), filter);
    if (path.isEmpty())
        return;
    // The area is asked after the file name, and cancelling either question ends the export before
    // anything is written.
    const int area = m_prompts->AskPictureArea();
    if (area == CKUserPrompts::PictureCancelled)
        return;
    // The extension chooses the format; a name without one gets the PNG it is written as. The
    // picture shows the sheet as large as the user sees it.
    ExportPicture(document, WithExtension(path, PngExtension), m_windows->GetActiveZoomPercent(),
                  area == CKUserPrompts::PictureNetOnly);
}
