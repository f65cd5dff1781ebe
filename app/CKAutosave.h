// Keeps a recovery copy of every modified document, so that a crash loses at most the last
// interval's work, and finds the copies a crashed session left behind.
//
// Every interval (0 turns it off) each modified document whose contents changed since its last
// copy is stored in the normal file layout on the interface thread (a 100 000-object net takes
// well under 50 ms) and the bytes are written on a worker through CSafeFileWriter, so that the
// disk's pace never holds up the window. A copy goes into the recovery folder of the user's data
// folder, never over the user's own file: `<session>-<n>.tlr` with `<session>-<n>.json` beside it
// (original path, title, time). A document that is saved, closed or no longer modified loses its
// copy; a clean end of the program removes them all.
//
// Each running program holds a lock file for its session. The copies of a session whose lock is
// no longer held (its process ended without cleaning up) are the ones offered for recovery; a
// copy that cannot be read is reported, renamed to `.damaged` and skipped.
#pragma once

#include "app/CKWriteQueue.h"

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CKMultiDocTemplate;
class CTessellorDoc;

class CKAutosave : public QObject {
public:
    // One copy left by a session that ended without cleaning up.
    struct Recovered {
        QString file;         // the copy (.tlr) in the recovery folder
        QString originalPath; // where the document was stored; empty for one never saved
        QString title;
        QDateTime saved;      // when the copy was written
    };

    // Starts a session in the folder (created when missing); no copies until an interval is set.
    CKAutosave(CKMultiDocTemplate* documents, const QString& folder);
    // Waits for writes in flight; the copies stay (a clean end calls EndSession first).
    ~CKAutosave() override;
    CKAutosave(const CKAutosave&) = delete;
    CKAutosave& operator=(const CKAutosave&) = delete;

    // The recovery folder in the user's data folder.
    static QString DefaultFolder();
    const QString& Folder() const { return m_folder; }
    // Milliseconds between copies; 0 or less turns copying off.
    void SetInterval(int milliseconds);
    int Interval() const { return m_interval; }

    // Copies every modified document that changed since its last copy; the number copied.
    int SaveNow();
    // The document is gone or saved: its copy goes.
    void Forget(const CTessellorDoc* document);
    // Waits until every copy handed to the worker is on disk.
    void WaitForWrites();
    // A clean end: every copy of this session and its lock go.
    void EndSession();

    // The copies of ended sessions in the folder, oldest first. Copies that cannot be read are
    // renamed aside and described in `damaged`, one line each.
    static std::vector<Recovered> FindRecoverable(const QString& folder, QStringList& damaged);
    // Removes a copy (after restoring or discarding it).
    static void Remove(const Recovered& copy);

private:
    struct Copy {
        QString base; // path without extension
        uint64_t changeCount = 0;
    };

    void OnTimer();
    Copy& CopyOf(const CTessellorDoc* document);
    void RemoveFiles(const QString& base);

    CKMultiDocTemplate* m_documents;
    QString m_folder;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
    QTimer m_timer;
    int m_interval = 0;
    int m_nextNumber = 0;
    std::map<const CTessellorDoc*, Copy> m_copies;
    // One writer thread, so that the writes of one document keep their order.
    CKWriteQueue m_writer;
};
