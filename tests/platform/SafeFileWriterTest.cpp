// The checked writer: complete contents or the old file untouched, never a temporary left over,
// and the system's reason for a failure. A temporary left by a killed write goes at the next
// write of its target; one that a live writer holds stays.
#include "platform/CSafeFileWriter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QIODevice>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder, so the listings show only what that test created. m_new
// is longer than the 100 bytes that FileSizeLimit allows in the failure cases.
class SafeFileWriter : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
    const QByteArray m_old = "the earlier contents";
    const QByteArray m_new = QByteArray(282, 'n');
};

TEST_F(SafeFileWriter, ReplacesTheFileKeepingItsModeAndLinks)
{
    const QString path = Path("a.bin");
    CSafeFileWriter writer(path);
    ASSERT_TRUE(writer.Write(m_old)) << writer.ErrorString().toStdString();
    EXPECT_EQ(ReadFile(path), m_old);
    EXPECT_TRUE(writer.ErrorString().isEmpty());

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path, Path("link")));
    // Writing through the link must replace the file it points to. Renaming a temporary file over
    // the link itself would turn the link into a regular file and leave a.bin old.
    ASSERT_TRUE(CSafeFileWriter(Path("link")).Write(m_new));
    EXPECT_EQ(ReadFile(path), m_new);
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Empty contents are contents too.
    ASSERT_TRUE(CSafeFileWriter(path).Write(QByteArray()));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(FilesIn(m_dir.path()), (QStringList{"a.bin", "link"}));
}

TEST_F(SafeFileWriter, AFailureKeepsTheOldFileAndSaysWhy)
{
    const QString path = Path("a.bin");
    ASSERT_TRUE(WriteFile(path, m_old));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    // Whatever the target is, a.bin must keep its contents and no other file may appear. The
    // directory "folder" is not expected in the listing.
    const auto fails = [&](const QString& target, const CSafeFileWriter::Producer& produce, const char* reason) {
        CSafeFileWriter writer(target);
        EXPECT_FALSE(writer.Write(produce)) << reason;
        EXPECT_EQ(writer.ErrorString(), QString::fromLatin1(reason));
        EXPECT_EQ(ReadFile(path), m_old) << reason;
        EXPECT_EQ(FilesIn(m_dir.path()), QStringList{"a.bin"}) << reason;
    };
    const auto writeNew = [&](QIODevice& device) { return device.write(m_new) == m_new.size(); };
    {
        // Smaller than any buffer: the failure must not wait for a flush nobody checks.
        FileSizeLimit limit(100);
        // Without a working limit the write would succeed and the case would prove nothing.
        ASSERT_TRUE(limit.IsActive());
        fails(path, writeNew, "File too large");
    }
    fails(Path("folder"), writeNew, "Is a directory");
    fails(Path("none/a.bin"), writeNew, "No such file or directory");
    fails(QString(), writeNew, "No such file or directory");
    // All four bytes are accepted, so the comparison is false and the producer reports failure
    // with no system error behind it. The writer then gives its own fixed reason.
    fails(path, [](QIODevice& device) { return device.write("part") < 0; }, "the contents could not be produced");
    {
        // A producer that goes on after a refused write still fails as a whole.
        FileSizeLimit limit(100);
        // It returns true although its first write was refused, so the writer cannot rely on the
        // producer's result alone.
        const auto ignoresErrors = [&](QIODevice& device) {
            device.write(m_new);
            device.write("tail");
            return true;
        };
        fails(path, ignoresErrors, "File too large");
    }
    // An exception from the producer reaches the caller unchanged, and the partly written
    // temporary file still has to go.
    EXPECT_THROW(CSafeFileWriter(path).Write([](QIODevice& device) -> bool {
        device.write("part");
        throw std::runtime_error("stopped");
    }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(path), m_old);
    EXPECT_EQ(FilesIn(m_dir.path()), QStringList{"a.bin"});
}

TEST_F(SafeFileWriter, DevicesAndPipesAreWrittenInPlace)
{
    // The reader is there before the writer opens the pipe, so neither side waits.
    const QString pipe = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // With O_NONBLOCK, opening a pipe for reading returns at once even without a writer. The 282
    // bytes fit into the pipe's buffer, so one thread can write first and read afterwards.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CSafeFileWriter writer(pipe);
    EXPECT_TRUE(writer.Write(m_new)) << writer.ErrorString().toStdString();
    QByteArray received(1024, '\0');
    const ssize_t n = ::read(reader, received.data(), size_t(received.size()));
    ::close(reader);
    // A failed read returns -1, which is taken as no bytes received.
    EXPECT_EQ(received.left(qsizetype(std::max<ssize_t>(n, 0))), m_new);
    struct stat st {};
    // The path must still be a pipe: replacing it by rename would leave a regular file there.
    EXPECT_TRUE(::stat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));

    // This part runs only where the device can be created.
    if (MakeFullDevice(Path("full"))) {
        CSafeFileWriter full(Path("full"));
        EXPECT_FALSE(full.Write(m_new));
        EXPECT_EQ(full.ErrorString(), "No space left on device");
    }
    // Only the pipe, and the device if there is one, may be in the folder; a temporary file would
    // raise the number.
    EXPECT_EQ(FilesIn(m_dir.path()).size(), QFileInfo::exists(Path("full")) ? 2 : 1);
}

TEST_F(SafeFileWriter, TemporariesOfKilledWritesGoAndThoseOfLiveWritersStay)
{
    const QString path = Path("a.bin");
    ASSERT_TRUE(WriteFile(path, m_old));
    // A process killed in the middle of writing the target leaves its temporary.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CSafeFileWriter(path).Write([](QIODevice& device) {
            device.write("half a net");
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList killed = FilesIn(m_dir.path()).filter(QRegularExpression("^\\.a\\.bin\\.[a-z0-9]{8}\\.tmp$"));
    ASSERT_EQ(killed.size(), 1) << FilesIn(m_dir.path()).join(' ').toStdString();

    // A temporary another writer holds right now, one of another target and a name that only
    // looks like a temporary.
    const QString held = Path(".a.bin.held0000.tmp");
    ASSERT_TRUE(WriteFile(held, "being written"));
    const int heldFd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
    ASSERT_TRUE(WriteFile(Path(".b.bin.left0000.tmp"), "left by a killed write of b.bin"));
    ASSERT_TRUE(WriteFile(Path(".a.bin.mine.tmp"), "not ours"));

    // The next write of the target removes its stale temporary, and nothing else.
    ASSERT_TRUE(CSafeFileWriter(path).Write(m_new));
    EXPECT_EQ(ReadFile(path), m_new);
    EXPECT_EQ(FilesIn(m_dir.path()),
              (QStringList{".a.bin.held0000.tmp", ".a.bin.mine.tmp", ".b.bin.left0000.tmp", "a.bin"}));

    // A write that starts while another write of the same target is in the middle of its own
    // leaves that one's temporary alone, and both complete.
    const auto nested = [&](QIODevice& device) {
        device.write(m_old);
        return CSafeFileWriter(path).Write("inner") && FilesIn(m_dir.path()).size() == 5;
    };
    ASSERT_TRUE(CSafeFileWriter(path).Write(nested));
    EXPECT_EQ(ReadFile(path), m_old);

    // Cleaning a whole folder takes every stale temporary, still none that is held.
    EXPECT_EQ(CSafeFileWriter::RemoveStaleTemporaries(m_dir.path()), 1);
    EXPECT_EQ(FilesIn(m_dir.path()), (QStringList{".a.bin.held0000.tmp", ".a.bin.mine.tmp", "a.bin"}));
    ::close(heldFd);
    EXPECT_EQ(CSafeFileWriter::RemoveStaleTemporaries(m_dir.path()), 1);
    EXPECT_EQ(FilesIn(m_dir.path()), (QStringList{".a.bin.mine.tmp", "a.bin"}));
}

} // namespace
