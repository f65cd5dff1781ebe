/*
 * Moves a document between memory and a file and keeps its views informed. Opening reads the whole
 * file into a byte array and hands it to LoadFromBytes, which runs the derived class's Serialize
 * on a loading archive; saving runs the same Serialize on a storing archive and writes the result
 * out. The path changes only after success, and m_lastError carries the reason for a failure.
 */
#include "platform/CDocument.h"

#include "platform/CArchive.h"
#include "platform/CKRegularFile.h"
#include "platform/CSafeFileWriter.h"
#include "platform/CView.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void CDocument::SetTitle(const QString& title)
{
    m_title = title;
}

void CDocument::SetPathName(const QString& path)
{
    m_pathName = path;
    // SetTitle is virtual, so an override also runs after each successful open or save.
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetModifiedFlag(bool modified)
{
    m_modified = modified;
}

void CDocument::AddView(CView* view)
{
    // Null and repeated views are ignored, so one update reaches a view once.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDocument::RemoveView(CView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews(CView* sender, int hint, CObject* object)
{
    // A copy, because a view may leave the document while it handles the update.
    const std::vector<CView*> views = m_views;
    // The second search skips a view that an earlier one removed during this round, since its
    // pointer may no longer be valid. A null sender excludes nobody.
    for (CView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, object);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    m_lastError.clear();
    return true;
}

bool CDocument::LoadFromBytes(const QByteArray& bytes)
{
    DeleteContents();
    SetModifiedFlag(false);
    m_lastError.clear();
    try {
        CArchive ar(CArchive::load, bytes);
        Serialize(ar);
    } catch (const CArchiveException& e) {
        m_lastError = QString::fromStdString(e.what());
    } catch (const std::bad_alloc&) {
        m_lastError = QStringLiteral("not enough memory");
    }
    // An empty message is the sign of success, so a Serialize that calls SetLastError without
    // throwing also makes the load fail.
    if (m_lastError.isEmpty()) {
        // What loading itself added (such as converted parts) is not a change by the user.
        SetModifiedFlag(false);
        return true;
    }
    // Drops whatever was loaded before the failure. The flag is reset afterwards, in case clearing
    // has set it.
    DeleteContents();
    SetModifiedFlag(false);
    return false;
}

QByteArray CDocument::SaveToBytes()
{
    CArchive ar(CArchive::store);
    Serialize(ar);
    return ar.Data();
}


bool CDocument::OnOpenDocument(const QString& path)
{
    QByteArray bytes;
    QString error;
    bool read = false;
    try {
        read = CKRegularFile::Read(path, MaxFileBytes,
                                   QStringLiteral("larger than %1 GiB, more than a net file can hold")
                                       .arg(MaxFileBytes >> 30),
                                   bytes, error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory");
    }
    if (!read) {
        // The former contents are gone even when the file could not be read at all.
        DeleteContents();
        SetModifiedFlag(false);
        m_lastError = error;
        return false;
    }
    if (!LoadFromBytes(bytes))
        return false;
    SetPathName(path);
    return true;
}

bool CDocument::OnSaveDocument(const QString& path)
{
    m_lastError.clear();
    QByteArray bytes;
    try {
        // The document is turned into bytes before the writer is created, so running out of memory
        // here does not touch the target.
        bytes = SaveToBytes();
    } catch (const std::bad_alloc&) {
        m_lastError = QStringLiteral("not enough memory");
        return false;
    }
    // The target is replaced only by a complete file; on any failure it stays as it was.
    CSafeFileWriter writer(path);
    if (!writer.Write(bytes)) {
        m_lastError = writer.ErrorString();
        return false;
    }
    // Reached only after a complete write; a failed save keeps the modified flag and the old path.
    SetModifiedFlag(false);
    SetPathName(path);
    return true;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}
