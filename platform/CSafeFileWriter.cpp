#include "platform/CSafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest file name most file systems accept; the temporary's name must fit too.
constexpr int MaxNameLength = 255;
// A temporary is named ".<target's name>.<random part>.tmp".
constexpr int RandomLength = 8;
constexpr char TemporaryEnd[] = ".tmp";
constexpr int TemporaryEndLength = int(sizeof TemporaryEnd - 1);
// Room for the leading dot, the separator, the random part and the end of a temporary's name.
constexpr int TemporarySuffixLength = 2 + RandomLength + TemporaryEndLength;
const char RandomDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A write-only, unbuffered device on a file descriptor. Every write goes to the system at once,
// so a failure is seen where it happens and keeps its errno; after the first failure every
// further write is refused, so a producer that ignores a failed write cannot leave a gap.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    int ErrorNumber() const { return m_errorNumber; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_errorNumber)
            return -1;
        qint64 done = 0;
        while (done < size) {
            // Large blocks go in pieces the system accepts in one call.
            const size_t chunk = size_t(std::min<qint64>(size - done, qint64(1) << 30));
            const ssize_t n = ::write(m_fd, data + done, chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A regular file never accepts zero bytes of a non-empty write without an error.
                m_errorNumber = n < 0 ? errno : EIO;
                setErrorString(qt_error_string(m_errorNumber));
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    int m_errorNumber = 0;
};

int CloseChecked(int fd)
{
    // On Linux the descriptor is released even when close is interrupted; the data was synced
    // before, so an interruption is no loss.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int SyncChecked(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the new contents are
// in place either way, so this is done as well as the system allows.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray RandomSuffix()
{
    QByteArray suffix(RandomLength, '0');
    for (char& c : suffix)
        c = RandomDigits[QRandomGenerator::global()->bounded(int(sizeof RandomDigits - 1))];
    return suffix;
}

// The part of a target's file name that its temporaries carry.
QByteArray TemporaryBase(const QByteArray& fileName)
{
    return fileName.left(MaxNameLength - TemporarySuffixLength);
}

// Whether the name is one of our temporaries; of the target with that base when one is given.
bool IsTemporaryName(const char* name, const QByteArray* base)
{
    const size_t length = std::strlen(name);
    const size_t fixed = size_t(TemporarySuffixLength);
    if (length <= fixed || name[0] != '.' || std::strcmp(name + length - TemporaryEndLength, TemporaryEnd) != 0)
        return false;
    const char* random = name + length - TemporaryEndLength - RandomLength;
    if (random[-1] != '.')
        return false;
    for (int i = 0; i < RandomLength; ++i)
        if (!std::strchr(RandomDigits, random[i]) || random[i] == '\0')
            return false;
    if (!base)
        return true;
    const size_t baseLength = length - fixed;
    return size_t(base->size()) == baseLength && std::memcmp(name + 1, base->constData(), baseLength) == 0;
}

// A writer holds an exclusive lock on its temporary from just after creating it until the
// rename is done, and the lock goes with its process. A temporary whose lock can be had was left
// by a write that never finished (its process was killed) and is removed while the lock is held,
// so that a writer that created it a moment ago sees it gone once it gets the lock and starts
// over (see Write). Where locks are not supported nothing is removed.
bool RemoveIfStale(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        removed = ::unlinkat(folder, name, 0) == 0;
    ::close(fd);
    return removed;
}

int RemoveTemporaries(const QByteArray& folder, const QByteArray* base)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir))
        if (IsTemporaryName(entry->d_name, base) && RemoveIfStale(::dirfd(dir), entry->d_name))
            ++removed;
    ::closedir(dir);
    return removed;
}

// Takes the temporary's lock. False when the temporary was removed as stale before the lock was
// had; the caller then makes another.
bool LockTemporary(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        // Without locks (some network file systems) nobody removes the temporary either.
        if (errno != EINTR)
            return true;
    }
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

} // namespace

CSafeFileWriter::CSafeFileWriter(const QString& path) : m_path(path) {}

bool CSafeFileWriter::Fail(const QString& reason)
{
    m_error = reason;
    return false;
}

bool CSafeFileWriter::Fail(int errorNumber)
{
    return Fail(qt_error_string(errorNumber));
}

bool CSafeFileWriter::Write(const QByteArray& bytes)
{
    return Write([&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

bool CSafeFileWriter::Write(const Producer& produce)
{
    m_error.clear();
    if (m_path.isEmpty())
        return Fail(ENOENT);

    // A link stays a link: the file it points to gets the new contents.
    QString target = m_path;
    const QFileInfo info(m_path);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QByteArray targetName = QFile::encodeName(target);

    struct stat old {};
    bool replacing = false;
    if (::stat(targetName.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return Fail(EISDIR);
        if (!S_ISREG(old.st_mode))
            return WriteInPlace(targetName, produce);
        replacing = true;
    } else if (errno != ENOENT) {
        return Fail(errno);
    }

    // The temporary lies in the target's folder, so the rename never crosses file systems. It is
    // created with the usual permissions (the umask applies); an existing file's mode is kept.
    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.path());
    const QByteArray base = TemporaryBase(QFile::encodeName(targetInfo.fileName()));
    // What a killed write of this target left behind goes first.
    RemoveTemporaries(folder, &base);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + "/." + base + '.' + RandomSuffix() + TemporaryEnd;
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return Fail(errno);
        if (fd >= 0 && !LockTemporary(fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (replacing)
        ::fchmod(fd, old.st_mode & 07777);
    // A second descriptor keeps the lock after the checked close, until the rename is done.
    const int lockFd = ::dup(fd);
    if (lockFd < 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return Fail(error);
    }

    // From here on every way out removes the temporary, unless it became the target.
    int errorNumber = 0;
    QString reason;
    try {
        DescriptorDevice device(fd);
        const bool produced = produce(device);
        if (device.ErrorNumber())
            errorNumber = device.ErrorNumber();
        else if (!produced)
            reason = QStringLiteral("the contents could not be produced");
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        ::close(lockFd);
        throw;
    }
    if (!errorNumber && reason.isEmpty())
        errorNumber = SyncChecked(fd);
    const int closeError = CloseChecked(fd);
    if (!errorNumber && reason.isEmpty())
        errorNumber = closeError;
    if (!errorNumber && reason.isEmpty() && ::rename(temporary.constData(), targetName.constData()) != 0)
        errorNumber = errno;
    if (errorNumber || !reason.isEmpty()) {
        ::unlink(temporary.constData());
        ::close(lockFd);
        return errorNumber ? Fail(errorNumber) : Fail(reason);
    }
    ::close(lockFd);
    SyncFolder(folder);
    return true;
}

int CSafeFileWriter::RemoveStaleTemporaries(const QString& folder)
{
    return RemoveTemporaries(QFile::encodeName(folder), nullptr);
}

bool CSafeFileWriter::WriteInPlace(const QByteArray& target, const Producer& produce)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    int errorNumber = 0;
    bool produced = false;
    try {
        DescriptorDevice device(fd);
        produced = produce(device);
        errorNumber = device.ErrorNumber();
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Devices and pipes may not support syncing; that is no failure of the write.
    if (!errorNumber && produced && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        errorNumber = errno;
    const int closeError = CloseChecked(fd);
    if (!errorNumber)
        errorNumber = closeError;
    if (errorNumber)
        return Fail(errorNumber);
    return produced || Fail(QStringLiteral("the contents could not be produced"));
}
