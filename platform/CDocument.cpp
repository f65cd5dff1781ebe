#include "platform/CDocument.h"

#include "platform/CArchive.h"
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
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::SetModifiedFlag(bool modified)
{
    m_modified = modified;
}

void CDocument::AddView(CView* view)
{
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
    if (m_lastError.isEmpty()) {
        // What loading itself added (such as converted parts) is not a change by the user.
        SetModifiedFlag(false);
        return true;
    }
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

namespace {

// Reads the whole regular file at the path, or says why not. The file is opened without
// blocking (a FIFO would otherwise wait for a writer), then its kind and size are taken from the
// open file itself, so that a file replaced in between is judged by what is actually read.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    const QString tooLarge = QStringLiteral("larger than %1 GiB, more than a net file can hold")
                                 .arg(CDocument::MaxFileBytes >> 30);
    if (info.st_size > CDocument::MaxFileBytes) {
        error = tooLarge;
        return false;
    }
    // The file may still grow while it is read; the limit holds for what is read.
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    bytes.clear();
    bytes.reserve(qsizetype(info.st_size));
    for (;;) {
        const qsizetype have = bytes.size();
        if (have > CDocument::MaxFileBytes) {
            error = tooLarge;
            return false;
        }
        bytes.resize(have + kChunk);
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(kChunk));
        if (got < 0 && errno == EINTR) {
            bytes.resize(have);
            continue;
        }
        if (got < 0) {
            error = qt_error_string(errno);
            return false;
        }
        bytes.resize(have + qsizetype(got));
        if (got == 0)
            return true;
    }
}

} // namespace

bool CDocument::OnOpenDocument(const QString& path)
{
    QByteArray bytes;
    QString error;
    bool read = false;
    try {
        read = ReadWholeFile(path, bytes, error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory");
    }
    if (!read) {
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
    SetModifiedFlag(false);
    SetPathName(path);
    return true;
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}
