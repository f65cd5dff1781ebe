// The one way the program writes a file: the new contents go into a temporary file in the
// target's folder; every write, the sync and the close are checked; only then is the temporary
// renamed over the target. A failure at any point removes the temporary, leaves the old file as
// it was and keeps the system's reason (such as "No space left on device") in ErrorString().
//
// The temporary is named ".<target's name>.<random>.tmp" and locked by its writer until the
// rename. A process killed in the middle of a write leaves its temporary behind; the next write
// of the same target removes every such temporary whose lock nobody holds, and
// RemoveStaleTemporaries does so for a whole folder. Temporaries of writes still going on are
// left alone.
//
// A target that exists and is a device or a pipe (not a regular file) cannot be replaced; it is
// written in place, with the same checks.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

class CSafeFileWriter {
public:
    // Writes into the device it is given; answers false when it could not produce its contents
    // (a write refused by the device is noticed by the writer on its own).
    using Producer = std::function<bool(QIODevice& device)>;

    explicit CSafeFileWriter(const QString& path);

    // Replaces the target's contents with the bytes.
    bool Write(const QByteArray& bytes);
    // Replaces the target's contents with what the producer writes. The device is unbuffered
    // and refuses every write after the first failure.
    bool Write(const Producer& produce);

    // Removes the temporaries that killed writes left in the folder (those no live writer holds);
    // the number removed.
    static int RemoveStaleTemporaries(const QString& folder);

    // Why the last Write failed; empty after a success.
    const QString& ErrorString() const { return m_error; }

private:
    bool WriteInPlace(const QByteArray& target, const Producer& produce);
    bool Fail(const QString& reason);
    // The system's message for an errno value.
    bool Fail(int errorNumber);

    QString m_path;
    QString m_error;
};
