#include "platform/CSafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest file name most file systems accept; the temporary's name must fit too.
constexpr int MaxNameLength = 255;
// Room for the dot, the separator and the random part of a temporary's name.
constexpr int TemporarySuffixLength = 10;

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
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, '0');
    for (char& c : suffix)
        c = digits[QRandomGenerator::global()->bounded(int(sizeof digits - 1))];
    return suffix;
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
    const QByteArray base = QFile::encodeName(targetInfo.fileName()).left(MaxNameLength - TemporarySuffixLength);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder + "/." + base + '.' + RandomSuffix();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return Fail(errno);
    }
    if (replacing)
        ::fchmod(fd, old.st_mode & 07777);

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
        return errorNumber ? Fail(errorNumber) : Fail(reason);
    }
    SyncFolder(folder);
    return true;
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
