// Reading a file that must be a regular file of bounded size: net files, formula files, PNML.
// The file is opened without blocking (a FIFO would otherwise wait for a writer), and its kind
// and size are taken from the open file itself, so that a file replaced in between is judged by
// what is actually read. Devices, FIFOs and folders are refused before a byte is read.
#pragma once

#include <QByteArray>
#include <QString>

class CKRegularFile {
public:
    // Reads the whole file; a file beyond maxBytes (also one that grows past it while it is read)
    // gives tooLarge as the error.
    static bool Read(const QString& path, qint64 maxBytes, const QString& tooLarge, QByteArray& bytes,
                     QString& error);
    // Whether the path names a regular file (for readers that stream the file themselves).
    static bool IsRegular(const QString& path, QString& error);
};
