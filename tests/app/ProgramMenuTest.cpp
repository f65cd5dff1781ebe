// The built program on a display of the test's own (Xvfb), driven from outside as a user drives
// it (xdotool sends the keys): Alt and F open the application menu, the program lives on with the
// menu showing, and X (Exit) ends it with status 0 after it has written its settings.
#include "support/ProcessUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

#ifdef TESSELLOR_APP

// Runs the tool to its end on the display and gives what it printed.
QString RunTool(const QString& tool, const QStringList& arguments, const QString& display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The windows of the process that are showing on the display.
QStringList ShownWindows(const QString& xdotool, qint64 pid, const QString& display)
{
    return RunTool(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
               display)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ProgramMenu, AltAndFOpenTheMenuOfTheRunningProgramAndExitEndsItCleanly)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A display of its own: the server picks a free number and prints it.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(ProcessUntil([&server] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, 60000));
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine()).trimmed();
    ASSERT_NE(display, QStringLiteral(":"));
    // The number comes as the server gets ready; a client that answers proves it takes
    // connections before the program, which ends at once without a display, is started.
    ASSERT_TRUE(ProcessUntil([&] {
        return !RunTool(xdotool, {QStringLiteral("getdisplaygeometry")}, display).isEmpty() ||
               server.state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_EQ(server.state(), QProcess::Running);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    // In sanitizer builds the leak checker passes over what the D-Bus library keeps (the
    // desktop platform's connection to the session bus) as it does for the test programs.
    QFile suppressions(dir.filePath(QStringLiteral("leaks.supp")));
    ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
    suppressions.write("leak:libdbus-1.so\n");
    suppressions.close();
    const QString leakOptions = env.value(QStringLiteral("LSAN_OPTIONS"));
    env.insert(QStringLiteral("LSAN_OPTIONS"), (leakOptions.isEmpty() ? QString() : leakOptions + QLatin1Char(':')) +
                                                   QStringLiteral("suppressions=") + suppressions.fileName());
    // The X keyboard library hands strndup strings that end at their length, not at a zero byte;
    // strict string checks take that for an overflow in a library that is not ours.
    const QString addressOptions = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!addressOptions.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), addressOptions + QStringLiteral(":strict_string_checks=0"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A program that could not reach the display at all (it ends at once, before any window)
    // gets a second start; anything later is the test's business.
    for (int attempt = 0; attempt < 2; ++attempt) {
        program.start(QStringLiteral(TESSELLOR_APP), {});
        ASSERT_TRUE(program.waitForStarted());
        if (!program.waitForFinished(2000))
            break;
    }
    ASSERT_EQ(program.state(), QProcess::Running);
    const qint64 pid = program.processId();

    // The main window shows; it gets the keyboard.
    QStringList windows;
    ASSERT_TRUE(ProcessUntil([&] {
        windows = ShownWindows(xdotool, pid, display);
        return !windows.isEmpty() || program.state() == QProcess::NotRunning;
    }, 120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    ASSERT_EQ(windows.size(), 1);
    const QString window = windows.front();
    RunTool(xdotool, {QStringLiteral("windowfocus"), window}, display);

    // Alt alone shows the key tips, F is the File button's: the menu opens as a second window.
    // The keys are sent again while it has not opened, as the window may take the keyboard late.
    const bool opened = ProcessUntil([&] {
        if (program.state() != QProcess::Running)
            return true;
        if (ShownWindows(xdotool, pid, display).size() >= 2)
            return true;
        RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Escape")}, display);
        RunTool(xdotool, {QStringLiteral("windowfocus"), window}, display);
        RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("Alt_L")}, display);
        RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("f")}, display);
        return ProcessUntil([&] { return ShownWindows(xdotool, pid, display).size() >= 2; }, 2000);
    }, 120000);
    ASSERT_TRUE(opened);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended when its menu was opened";

    // X is Exit's letter: the program closes its window, writes its settings and ends.
    RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("x")}, display);
    const bool ended = program.waitForFinished(120000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("config/tessellor.example.org/Tessellor.ini"))));

    server.terminate();
    server.waitForFinished();
}

#endif

} // namespace
