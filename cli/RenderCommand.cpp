// The "render" subcommand of tessellor-cli: paints the whole sheet of a net into a PNG, SVG or PDF
// file, chosen by the file's extension (another extension, or none, is a usage error), with the
// net view's own painter (paper, objects, no selection; the editing grid only with --grid, then by
// the view's zoom rule).
#include "cli/Commands.h"

#include "document/CTessellorDoc.h"
#include "platform/CSafeFileWriter.h"
#include "render/CKSheetPainter.h"

#include <cstdio>

namespace {

// Parses "--zoom PERCENT"; false with a message for a missing or non-numeric value, or one
// outside the zooms the window offers.
bool ParseZoom(const QString& text, int& zoom, QString& message)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        message = QStringLiteral("render: --zoom needs a whole number of percent, not \"%1\"").arg(text);
        return false;
    }
    if (value < CKSheetPainter::MinZoom || value > CKSheetPainter::MaxZoom) {
        message = QStringLiteral("render: --zoom must be between %1 and %2 percent, not %3")
                      .arg(CKSheetPainter::MinZoom).arg(CKSheetPainter::MaxZoom).arg(text);
        return false;
    }
    zoom = int(value);
    return true;
}

} // namespace

int RunRender(const QStringList& args)
{
    QStringList files;
    int zoom = 100;
    bool grid = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--grid")) {
            grid = true;
        } else if (args[i] == QLatin1String("--zoom")) {
            if (i + 1 >= args.size())
                return UsageError(QStringLiteral("render: --zoom needs a value"));
            QString message;
            if (!ParseZoom(args[++i], zoom, message))
                return UsageError(message);
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return UsageError(QStringLiteral("render: unknown option %1").arg(args[i]));
        } else {
            files.append(args[i]);
        }
    }
    if (files.size() != 2)
        return UsageError(QStringLiteral("render: needs FILE and OUT.png, OUT.svg or OUT.pdf"));

    const std::optional<CKSheetPainter::Format> format = CKSheetPainter::FormatOfExtension(files[1]);
    if (!format)
        return UsageError(QStringLiteral("render: %1 does not end in a picture extension the tool knows (%2)")
                              .arg(files[1], CKSheetPainter::KnownExtensions()));

    CTessellorDoc document;
    if (!LoadNet(document, files[0]))
        return 1;
    QByteArray picture;
    QString reason;
    CKSheetPainter painter(document);
    painter.SetPictureGrid(grid);
    if (!painter.RenderPicture(*format, zoom, picture, reason))
        return FileError(files[1], reason);
    // The picture is made in memory, so only the checked writer touches the file and a failed
    // write leaves an earlier picture as it was.
    CSafeFileWriter writer(files[1]);
    if (!writer.Write(picture))
        return FileError(files[1], writer.ErrorString());
    return 0;
}
