// Running the built tessellor-cli in the tests: its exit status and both output streams, a
// temporary folder for its files, and optional limits on the size of the files it writes and on
// its address space.
#pragma once

#include "support/TestFiles.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct CliRun {
    int status = -1; // -1 when the tool is missing, did not finish or crashed
    QByteArray out;
    QByteArray err;
};

struct CliOptions {
    rlim_t fileSizeLimit = 0;     // when positive, caps every file the tool writes
    rlim_t addressSpaceLimit = 0; // when positive, caps the tool's address space in bytes
    QString standardOutput;       // when set, the file standard output goes to
};

inline CliOptions WithFileSizeLimit(rlim_t bytes)
{
    CliOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

inline CliOptions WithAddressSpaceLimit(rlim_t bytes)
{
    CliOptions options;
    options.addressSpaceLimit = bytes;
    return options;
}

inline CliOptions WithOutputTo(const QString& file)
{
    CliOptions options;
    options.standardOutput = file;
    return options;
}

inline CliRun RunCli(const QStringList& args, const CliOptions& options = {})
{
    CliRun run;
    const QString tool = QStringLiteral(TESSELLOR_CLI);
    if (!QFileInfo(tool).isExecutable()) {
        ADD_FAILURE() << "tessellor-cli is not built: " << tool.toStdString();
        return run;
    }
    QProcess process;
    if (options.fileSizeLimit > 0 || options.addressSpaceLimit > 0)
        process.setChildProcessModifier(
            [fileSize = options.fileSizeLimit, addressSpace = options.addressSpaceLimit] {
                if (fileSize > 0)
                    FileSizeLimit::ApplyInChild(fileSize);
                if (addressSpace > 0) {
                    const rlimit limit{addressSpace, addressSpace};
                    setrlimit(RLIMIT_AS, &limit);
                }
            });
    if (!options.standardOutput.isEmpty())
        process.setStandardOutputFile(options.standardOutput);
    process.start(tool, args);
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "tessellor-cli did not finish: " << args.join(' ').toStdString();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A fixture with a fresh folder for the files of one test.
class CliFiles : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString Folder() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};
