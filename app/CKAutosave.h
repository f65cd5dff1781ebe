// Keeps a recovery copy of every modified document, so that a crash loses at most the last
// interval's work, and finds the copies a crashed session left behind.
//
// Every interval (0 turns it off) each modified document whose contents changed since its last
// copy is stored in the normal file layout on the interface thread (a 100 000-object net takes
// well under 50 ms) and the bytes are written on a worker through CSafeFileWriter, so that the
// disk's pace never holds up the window. A copy goes into the recovery folder of the user's data
// folder, never over the user's own file: `<session>-<n>.tlr` with `<session>-<n>.json` beside it
// (original path, the file it was imported from, title, time). A document that is saved, closed
// or no longer modified loses its copy; a clean end of the program removes them all.
//
// The description is written only after its copy was written completely. A copy that could not
// be written (a full or read-only folder) is written again at the next interval even when the
// document did not change. Problems are reported once, through the reporter, until a copy is
// written again (which is reported too).
//
// Each running program holds a lock file for its session, and writes copies only while it holds
// it: a copy without a held lock would look like a crashed session's to another program. When
// the lock cannot be made, copying is off (reported once) and the lock is tried again at every
// interval. The copies of a session whose lock is no longer held (its process ended without
// cleaning up) are the ones offered for recovery; a copy that cannot be read is reported, renamed
// to `.damaged` and skipped.
//
// A program that finds a copy claims it (a lock file `<session>-<n>.claim` beside it) for as
// long as it offers, restores or keeps it, so that two programs started together never both offer
// the same copy. Where the folder allows no claim the copy is offered unclaimed.
//
// A restored copy is taken over by the session that restored it and stays until that session
// has written its own copy of the document, so that a second crash right after restoring loses
// nothing.
#pragma once

#include "app/CKWriteQueue.h"

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CKMultiDocTemplate;
class CTessellorDoc;

class CKAutosave : public QObject {
public:
    // One copy left by a session that ended without cleaning up.
    struct Recovered {
        QString file;         // the copy (.tlr) in the recovery folder
        QString originalPath; // where the document was stored; empty for one never saved
        QString importedFrom; // the file the net was imported from; empty for one not imported
        QString title;
        QDateTime saved;      // when the copy was written
        // Held while this value (or a copy of it) lives: no other program offers the copy
        // meanwhile. Null where the folder allows no claim.
        std::shared_ptr<QLockFile> claim;
    };

    // A problem or its end, in one line; the document the line is about, or null.
    using Reporter = std::function<void(const QString& message, const CTessellorDoc* document)>;

    // Starts a session in the folder (created when missing); no copies until an interval is set.
    CKAutosave(CKMultiDocTemplate* documents, const QString& folder);
    // Waits for writes in flight; the copies stay (a clean end calls EndSession first).
    ~CKAutosave() override;
    CKAutosave(const CKAutosave&) = delete;
    CKAutosave& operator=(const CKAutosave&) = delete;

    // The recovery folder in the user's data folder.
    static QString DefaultFolder();
    const QString& Folder() const { return m_folder; }
    // Where problems go; a problem already known (the lock could not be made) is reported at once.
    void SetReporter(Reporter reporter);
    // This session holds its lock, so copies can be written.
    bool HasLock() const;
    // Milliseconds between copies; 0 or less turns copying off.
    void SetInterval(int milliseconds);
    int Interval() const { return m_interval; }

    // Copies every modified document that changed since its last copy; the number copied.
    int SaveNow();
    // The document is gone or saved: its copy goes.
    void Forget(const CTessellorDoc* document);
    // Waits until every copy handed to the worker is on disk (or failed), and takes note of
    // the results at once.
    void WaitForWrites();
    // The document was restored from the copy: the copy becomes this session's copy of the
    // document and stays until this session has written one of its own (or the document no
    // longer needs one). False when the copy stays where it is, in its old session (the folder
    // refuses the move); it is then removed once this session's own copy is written.
    bool Adopt(const CTessellorDoc* document, const Recovered& copy);
    // A clean end: every copy of this session and its lock go.
    void EndSession();

    // The copies of ended sessions in the folder that no other program has claimed, oldest first,
    // each claimed for the caller. Copies that cannot be read are renamed aside and described in
    // `damaged`, one line each.
    static std::vector<Recovered> FindRecoverable(const QString& folder, QStringList& damaged);
    // Removes a copy (after restoring or discarding it).
    static void Remove(const Recovered& copy);

private:
    struct Copy {
        QString base; // path without extension
        uint64_t changeCount = 0;
        // The last write failed: the next interval writes the copy again.
        bool failed = false;
        // A restored copy left in its old session, removed once this copy is written, and the
        // claim that keeps other programs from offering it until then.
        QString adopted;
        std::shared_ptr<QLockFile> adoptedClaim;
    };
    // What the worker did with one copy; an empty error for success.
    struct Outcome {
        QString base;
        QString title;
        QString error;
    };

    void OnTimer();
    Copy& CopyOf(const CTessellorDoc* document);
    // Removes a copy and its description behind the writes in flight, then gives up the claim.
    void RemoveFiles(const QString& base, std::shared_ptr<QLockFile> claim = {});
    void RemoveAdopted(Copy& copy);
    // Tries to make the lock (and the folder); reports when it cannot, unless a problem is known.
    bool EnsureLock();
    // Takes the outcomes the worker left: failed copies are written again, a problem is
    // reported once and the end of a problem once.
    void TakeOutcomes();
    void Report(const QString& message, const CTessellorDoc* document);

    CKMultiDocTemplate* m_documents;
    QString m_folder;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
    QTimer m_timer;
    int m_interval = 0;
    int m_nextNumber = 0;
    std::map<const CTessellorDoc*, Copy> m_copies;
    Reporter m_reporter;
    // A problem was reported and nothing has been written since.
    bool m_failing = false;
    // Filled by the worker, emptied on the interface thread.
    std::mutex m_outcomeMutex;
    std::vector<Outcome> m_outcomes;
    // One writer thread, so that the writes of one document keep their order. Last, so that it
    // ends before the members its jobs use.
    CKWriteQueue m_writer;
};
