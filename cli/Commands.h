// The subcommands of tessellor-cli and the helpers they share. Each Run* function gets the
// arguments after the subcommand's name and returns the exit status: 0 success, 1 a file could
// not be read or written, 2 a usage error.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class CTessellorDoc;

int RunDump(const QStringList& args);
int RunConvert(const QStringList& args);
int RunSimulate(const QStringList& args);
int RunRender(const QStringList& args);
int RunAnalyse(const QStringList& args);
int RunStats(const QStringList& args);
int RunImport(const QStringList& args);
int RunExport(const QStringList& args);
int RunVerify(const QStringList& args);

// Prints the message (when not empty) and the usage text on standard error; returns 2.
int UsageError(const QString& message);
// Loads the net; on failure prints "tessellor-cli: FILE: reason" on standard error.
bool LoadNet(CTessellorDoc& document, const QString& path);
// Prints "tessellor-cli: FILE: reason" on standard error; returns 1.
int FileError(const QString& path, const QString& reason);
// Writes to standard output; a failure is remembered for FinishOutput.
void WriteOutput(const QByteArray& bytes);
// Flushes standard output now (answers printed before a long wait or an exit); a failure is
// remembered for FinishOutput with its cause.
void FlushOutput();
// Flushes standard output. When anything written to it was lost (a full disk behind a
// redirection, a closed stream), prints "tessellor-cli: standard output: reason" and returns 1;
// otherwise returns 0.
int FinishOutput();
