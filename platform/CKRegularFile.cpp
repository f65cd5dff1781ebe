#include "platform/CKRegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the path without blocking and checks on the open file that it is a regular one; returns
// the descriptor (the caller closes it) or -1 with the cause in error. size gets its length.
int OpenRegular(const QString& path, qint64& size, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = qt_error_string(errno);
        return -1;
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        error = known ? QStringLiteral("not a regular file") : qt_error_string(errno);
        ::close(fd);
        return -1;
    }
    size = qint64(info.st_size);
    return fd;
}

} // namespace

bool CKRegularFile::Read(const QString& path, qint64 maxBytes, const QString& tooLarge, QByteArray& bytes,
                         QString& error)
{
    qint64 size = 0;
    const int fd = OpenRegular(path, size, error);
    if (fd < 0)
        return false;
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    if (size > maxBytes) {
        error = tooLarge;
        return false;
    }
    // The file may still grow while it is read; the limit holds for what is read.
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    bytes.clear();
    bytes.reserve(qsizetype(size));
    for (;;) {
        const qsizetype have = bytes.size();
        if (have > maxBytes) {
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

bool CKRegularFile::IsRegular(const QString& path, QString& error)
{
    qint64 size = 0;
    const int fd = OpenRegular(path, size, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
