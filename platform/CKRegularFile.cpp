#include "platform/CKRegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CKRegularFile::Read(const QString& path, qint64 maxBytes, const QString& tooLarge, QByteArray& bytes,
                         QString& error)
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
    if (info.st_size > maxBytes) {
        error = tooLarge;
        return false;
    }
    // The file may still grow while it is read; the limit holds for what is read.
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    bytes.clear();
    bytes.reserve(qsizetype(info.st_size));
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
    return true;
}
