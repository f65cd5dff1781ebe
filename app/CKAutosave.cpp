#include "app/CKAutosave.h"

#include "app/CKMultiDocTemplate.h"
#include "document/CTessellorDoc.h"
#include "platform/CSafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <new>
#include <set>

#include <signal.h>

namespace {

const QString CopySuffix = QStringLiteral(".tlr");
const QString InfoSuffix = QStringLiteral(".json");
const QString LockSuffix = QStringLiteral(".lock");
const QString DamagedSuffix = QStringLiteral(".damaged");
const QString ClaimSuffix = QStringLiteral(".claim");

// "<session>-<n>": the session is everything before the last dash.
QString SessionOf(const QString& baseName)
{
    const qsizetype dash = baseName.lastIndexOf(QLatin1Char('-'));
    return dash > 0 ? baseName.left(dash) : QString();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKAutosave", text);
}

// Whether the program that held the session's lock has ended. A lock file left by a process that
// no longer runs is stale and can be taken; the lock is given back at once, which removes it.
// Where no lock can be made (a read-only or full folder), the lock's own record decides: a
// process of this machine with that number no longer runs.
bool SessionEnded(const QString& folder, const QString& session)
{
    const QString path = QDir(folder).filePath(session + LockSuffix);
    if (!QFileInfo::exists(path))
        return true;
    QLockFile lock(path);
    // Age alone never makes a lock stale: a long-running program keeps its session.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return !QFileInfo::exists(path); // a lock being written counts as held
    if (pid <= 0 || host != QSysInfo::machineHostName() || pid == QCoreApplication::applicationPid())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Claims the copy with the given base for this program. False when another running program holds
// the claim; true with a null claim when the folder allows none (a full or read-only folder), so
// that the copy is still offered. A claim left by a program that ended is taken over.
bool Claim(const QString& base, std::shared_ptr<QLockFile>& claim)
{
    auto lock = std::make_shared<QLockFile>(base + ClaimSuffix);
    // However long a dialog stays open, the claim holds while its program runs.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        claim = std::move(lock);
        return true;
    }
    return lock->error() != QLockFile::LockFailedError;
}

void SetAside(const QString& path)
{
    if (QFile::exists(path)) {
        QFile::remove(path + DamagedSuffix);
        QFile::rename(path, path + DamagedSuffix);
    }
}

} // namespace

CKAutosave::CKAutosave(CKMultiDocTemplate* documents, const QString& folder)
    : m_documents(documents), m_folder(folder), m_session(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir().mkpath(m_folder);
    // Copies that a killed program was writing are of no use to anyone.
    CSafeFileWriter::RemoveStaleTemporaries(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(m_session + LockSuffix));
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0); // a failure is reported with the reporter and tried again at each interval
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CKAutosave::OnTimer);
}

CKAutosave::~CKAutosave()
{
    m_timer.stop();
    m_writer.WaitUntilIdle();
}

QString CKAutosave::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("recovery"));
}

void CKAutosave::SetReporter(Reporter reporter)
{
    m_reporter = std::move(reporter);
    EnsureLock();
}

bool CKAutosave::HasLock() const
{
    return m_lock && m_lock->isLocked();
}

bool CKAutosave::EnsureLock()
{
    if (HasLock())
        return true;
    QDir().mkpath(m_folder);
    if (m_lock->tryLock(0))
        return true;
    if (!m_failing) {
        m_failing = true;
        Report(Tr("Recovery copies cannot be kept: the folder %1 cannot be written.").arg(QDir::toNativeSeparators(m_folder)),
               nullptr);
    }
    return false;
}

void CKAutosave::Report(const QString& message, const CTessellorDoc* document)
{
    if (m_reporter)
        m_reporter(message, document);
}

void CKAutosave::SetInterval(int milliseconds)
{
    m_interval = std::max(0, milliseconds);
    if (m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

void CKAutosave::OnTimer()
{
    SaveNow();
}

CKAutosave::Copy& CKAutosave::CopyOf(const CTessellorDoc* document)
{
    auto it = m_copies.find(document);
    if (it == m_copies.end()) {
        Copy copy;
        copy.base = QDir(m_folder).filePath(QStringLiteral("%1-%2").arg(m_session).arg(++m_nextNumber));
        it = m_copies.emplace(document, copy).first;
    }
    return it->second;
}

int CKAutosave::SaveNow()
{
    TakeOutcomes();
    if (!EnsureLock())
        return 0;
    int written = 0;
    std::set<const CTessellorDoc*> open;
    for (const auto& owned : m_documents->GetDocuments()) {
        CTessellorDoc* document = owned.get();
        open.insert(document);
        if (!document->IsModified()) {
            Forget(document);
            continue;
        }
        // In the middle of a gesture the next interval takes the finished step.
        if (document->IsEditOpen())
            continue;
        Copy& copy = CopyOf(document);
        if (copy.changeCount == document->ChangeCount() && copy.changeCount != 0 && !copy.failed)
            continue;
        QByteArray bytes;
        try {
            bytes = document->SaveToBytes();
        } catch (const std::bad_alloc&) {
            continue; // the next interval tries again
        }
        QJsonObject info;
        info.insert(QStringLiteral("originalPath"), document->GetPathName());
        info.insert(QStringLiteral("importedFrom"), document->ImportedFrom());
        info.insert(QStringLiteral("title"), document->GetTitle());
        info.insert(QStringLiteral("saved"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        const QByteArray infoBytes = QJsonDocument(info).toJson();
        // The copy first, then its description: a description always names a complete copy.
        m_writer.Post([this, base = copy.base, title = document->GetTitle(), bytes, infoBytes] {
            Outcome outcome{base, title, QString()};
            CSafeFileWriter copyWriter(base + CopySuffix);
            if (!copyWriter.Write(bytes)) {
                outcome.error = copyWriter.ErrorString();
            } else {
                CSafeFileWriter infoWriter(base + InfoSuffix);
                if (!infoWriter.Write(infoBytes))
                    outcome.error = infoWriter.ErrorString();
            }
            {
                const std::lock_guard lock(m_outcomeMutex);
                m_outcomes.push_back(std::move(outcome));
            }
            // This object outlives the worker's jobs (its destructor waits for them); a call
            // still queued when it goes is dropped with it.
            QMetaObject::invokeMethod(this, [this] { TakeOutcomes(); }, Qt::QueuedConnection);
        });
        copy.changeCount = document->ChangeCount();
        copy.failed = false;
        ++written;
    }
    // Documents closed without the template telling us still lose their copies.
    std::vector<const CTessellorDoc*> gone;
    for (const auto& [document, copy] : m_copies)
        if (!open.count(document))
            gone.push_back(document);
    for (const CTessellorDoc* document : gone)
        Forget(document);
    return written;
}

void CKAutosave::RemoveFiles(const QString& base, std::shared_ptr<QLockFile> claim)
{
    // Queued behind the writes, so that a write in flight cannot bring the copy back; the claim
    // goes only when the copy is gone, so that no other program offers it meanwhile.
    m_writer.Post([base, claim = std::move(claim)]() mutable {
        QFile::remove(base + CopySuffix);
        QFile::remove(base + InfoSuffix);
        claim.reset();
    });
}

void CKAutosave::RemoveAdopted(Copy& copy)
{
    if (copy.adopted.isEmpty())
        return;
    RemoveFiles(copy.adopted, std::move(copy.adoptedClaim));
    copy.adopted.clear();
    copy.adoptedClaim.reset();
}

void CKAutosave::TakeOutcomes()
{
    std::vector<Outcome> outcomes;
    {
        const std::lock_guard lock(m_outcomeMutex);
        outcomes.swap(m_outcomes);
    }
    for (const Outcome& outcome : outcomes) {
        const CTessellorDoc* document = nullptr;
        Copy* copy = nullptr;
        for (auto& [key, value] : m_copies)
            if (value.base == outcome.base) {
                document = key;
                copy = &value;
            }
        if (!outcome.error.isEmpty()) {
            if (copy)
                copy->failed = true;
            if (!m_failing) {
                m_failing = true;
                Report(Tr("The recovery copy of %1 cannot be written: %2").arg(outcome.title, outcome.error), document);
            }
            continue;
        }
        // This session's own copy is on disk: a restored copy it replaces can go.
        if (copy)
            RemoveAdopted(*copy);
        if (m_failing) {
            m_failing = false;
            Report(Tr("Recovery copies are written again."), document);
        }
    }
}

bool CKAutosave::Adopt(const CTessellorDoc* document, const Recovered& recovered)
{
    Copy& copy = CopyOf(document);
    const QFileInfo file(recovered.file);
    const QString oldBase = file.dir().filePath(file.completeBaseName());
    if (HasLock() && QFile::rename(recovered.file, copy.base + CopySuffix)) {
        if (QFile::exists(oldBase + InfoSuffix) && !QFile::rename(oldBase + InfoSuffix, copy.base + InfoSuffix))
            QFile::remove(oldBase + InfoSuffix);
        copy.changeCount = 0;
        return true;
    }
    copy.adopted = oldBase;
    copy.adoptedClaim = recovered.claim;
    return false;
}

void CKAutosave::Forget(const CTessellorDoc* document)
{
    const auto it = m_copies.find(document);
    if (it == m_copies.end())
        return;
    RemoveFiles(it->second.base);
    RemoveAdopted(it->second);
    m_copies.erase(it);
}

void CKAutosave::WaitForWrites()
{
    m_writer.WaitUntilIdle();
    TakeOutcomes();
}

void CKAutosave::EndSession()
{
    m_timer.stop();
    for (auto& [document, copy] : m_copies) {
        RemoveFiles(copy.base);
        RemoveAdopted(copy);
    }
    m_copies.clear();
    m_writer.WaitUntilIdle();
    if (m_lock)
        m_lock->unlock();
}

std::vector<CKAutosave::Recovered> CKAutosave::FindRecoverable(const QString& folder, QStringList& damaged)
{
    std::vector<Recovered> found;
    const QDir dir(folder);
    std::map<QString, bool> ended;
    const QFileInfoList copies = dir.entryInfoList({QStringLiteral("*") + CopySuffix}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : copies) {
        const QString base = dir.filePath(file.completeBaseName());
        const QString session = SessionOf(file.completeBaseName());
        if (session.isEmpty())
            continue;
        auto state = ended.find(session);
        if (state == ended.end())
            state = ended.emplace(session, SessionEnded(folder, session)).first;
        if (!state->second)
            continue;

        Recovered copy;
        // A claim held elsewhere: another program offers or restores this copy. A copy gone by
        // the time the claim is had was restored by the program that held it before.
        if (!Claim(base, copy.claim) || !QFileInfo::exists(file.filePath()))
            continue;
        copy.file = file.filePath();
        copy.saved = file.lastModified().toUTC();
        copy.title = QStringLiteral("Recovered net");
        // The description may be missing (the program ended between the two writes) or
        // unreadable; the copy is still offered, named by what is known.
        QFile infoFile(base + InfoSuffix);
        if (infoFile.open(QIODevice::ReadOnly)) {
            const QJsonObject info = QJsonDocument::fromJson(infoFile.readAll()).object();
            copy.originalPath = info.value(QStringLiteral("originalPath")).toString();
            copy.importedFrom = info.value(QStringLiteral("importedFrom")).toString();
            if (const QString title = info.value(QStringLiteral("title")).toString(); !title.isEmpty())
                copy.title = title;
            const QDateTime saved = QDateTime::fromString(info.value(QStringLiteral("saved")).toString(), Qt::ISODateWithMs);
            if (saved.isValid())
                copy.saved = saved;
        }

        // Only a copy that loads is offered.
        CTessellorDoc probe;
        if (!probe.OnOpenDocument(copy.file)) {
            damaged.push_back(QStringLiteral("%1 (%2): %3")
                                  .arg(QDir::toNativeSeparators(copy.file), copy.title, probe.LastError()));
            SetAside(copy.file);
            SetAside(base + InfoSuffix);
            continue;
        }
        found.push_back(copy);
    }
    // Claims left by ended programs on copies that are gone go too.
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*") + ClaimSuffix}, QDir::Files)) {
        const QString base = dir.filePath(file.completeBaseName());
        std::shared_ptr<QLockFile> claim;
        if (!QFileInfo::exists(base + CopySuffix))
            Claim(base, claim);
    }
    // Locks of ended sessions that left no copies go too.
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*") + LockSuffix}, QDir::Files)) {
        const QString session = file.completeBaseName();
        if (!ended.count(session))
            ended.emplace(session, SessionEnded(folder, session));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Recovered& a, const Recovered& b) { return a.saved < b.saved; });
    return found;
}

void CKAutosave::Remove(const Recovered& copy)
{
    QFile::remove(copy.file);
    const QFileInfo file(copy.file);
    QFile::remove(file.dir().filePath(file.completeBaseName() + InfoSuffix));
}
