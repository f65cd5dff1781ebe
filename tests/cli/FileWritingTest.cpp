// Every subcommand that writes a file replaces it only with complete contents: a write that fails
// (a file-size limit, a full device, a folder in the way) leaves the earlier file as it was and
// no temporary behind, and the tool says why in one line and exits with 1.
#include "support/CliRunner.h"
#include "document/CTessellorDoc.h"
#include "model/CKPosition.h"

namespace {

class FileWriting : public CliFiles {
protected:
    void SetUp() override
    {
        CTessellorDoc doc;
        doc.OnNewDocument();
        auto* place = new CKPosition;
        place->m_name = QStringLiteral("P1");
        doc.AddObjects({place});
        ASSERT_TRUE(doc.OnSaveDocument(Path("net.tlr"))) << doc.LastError().toStdString();
    }

    // The commands that write a file, each producing far more than the limit below, with the
    // name of the file.
    struct Writer {
        QStringList args;
        const char* out;
    };
    std::vector<Writer> Writers() const
    {
        return {{{"convert", Path("net.tlr"), Path("out")}, "out"},
                {{"simulate", Path("net.tlr"), "--steps", "1", "--save", Path("out")}, "out"},
                {{"render", Path("net.tlr"), Path("out.png"), "--zoom", "10"}, "out.png"}};
    }
    static constexpr rlim_t Limit = 64;
};

TEST_F(FileWriting, AFailedWriteKeepsTheOldFile)
{
    const QByteArray old = "the earlier contents";
    for (const auto& [args, out] : Writers()) {
        const std::string what = args.join(' ').toStdString();
        ASSERT_TRUE(WriteFile(Path(out), old));
        const CliRun run = RunCli(args, WithFileSizeLimit(Limit));
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.err, "tessellor-cli: " + Path(out).toLocal8Bit() + ": File too large\n") << what;
        EXPECT_EQ(ReadFile(Path(out)), old) << what;
        EXPECT_EQ(FilesIn(Folder()), (QStringList{"net.tlr", out})) << what;

        // Without the limit the same command replaces the file.
        const CliRun fine = RunCli(args);
        EXPECT_EQ(fine.status, 0) << what << fine.err.constData();
        EXPECT_GT(ReadFile(Path(out)).size(), qsizetype(Limit)) << what;
        EXPECT_EQ(FilesIn(Folder()), (QStringList{"net.tlr", out})) << what;
        QFile::remove(Path(out));
    }
}

TEST_F(FileWriting, TheCauseIsNamed)
{
    ASSERT_TRUE(QDir(Folder()).mkdir("folder"));
    ASSERT_TRUE(QDir(Folder()).mkdir("devices"));
    // Named like a picture, so that render takes it too.
    const QString full = Path("devices/full.png");
    struct Case {
        QStringList args;
        CliOptions options;
        QByteArray message;
    };
    std::vector<Case> cases = {
        {{"convert", Path("net.tlr"), Path("folder")}, {}, "tessellor-cli: " + Path("folder").toLocal8Bit() + ": Is a directory\n"},
        {{"convert", Path("net.tlr"), Path("none/out")}, {},
         "tessellor-cli: " + Path("none/out").toLocal8Bit() + ": No such file or directory\n"},
    };
    // A device is written in place, with the same checks.
    if (MakeFullDevice(full)) {
        cases.push_back({{"convert", Path("net.tlr"), full}, {}, "tessellor-cli: " + full.toLocal8Bit() + ": No space left on device\n"});
        cases.push_back({{"render", Path("net.tlr"), full}, {}, "tessellor-cli: " + full.toLocal8Bit() + ": No space left on device\n"});
    }
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args, c.options);
        EXPECT_EQ(run.status, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(FilesIn(Folder()), QStringList{"net.tlr"});
    EXPECT_TRUE(FilesIn(Path("folder")).isEmpty());
    EXPECT_EQ(FilesIn(Path("devices")).size(), QFileInfo::exists(full) ? 1 : 0);
}

// Every command that prints on standard output reports a full disk behind it instead of
// passing for success; a run's own file is still saved.
TEST_F(FileWriting, AFullStandardOutputIsReported)
{
    const std::vector<QStringList> printers = {
        {"dump", Path("net.tlr")},
        {"analyse", Path("net.tlr")},
        {"simulate", Path("net.tlr"), "--steps", "3"},
        {"simulate", Path("net.tlr"), "--steps", "3", "--fast", "--save", Path("saved.tlr")},
        {"verify", Path("net.tlr"), "--examination", "StateSpace"},
        {"verify", Path("net.tlr"), "--query", "EF deadlock"},
        {"--help"},
        {"--version"},
    };
    for (const QStringList& args : printers) {
        const CliRun run = RunCli(args, WithOutputTo(QStringLiteral("/dev/full")));
        EXPECT_EQ(run.status, 1) << args.join(' ').toStdString();
        EXPECT_EQ(run.err, "tessellor-cli: standard output: No space left on device\n") << args.join(' ').toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(Path("saved.tlr")));
}

} // namespace
