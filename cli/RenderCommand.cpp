// The "render" subcommand of tessellor-cli: paints the whole sheet of a net into a PNG file with
// the net view's own painting (paper, grid by the zoom rule, objects, no selection).
#include "cli/Commands.h"

#include "document/CTessellorDoc.h"
#include "platform/CSafeFileWriter.h"
#include "view/CTessellorView.h"

#include <QBuffer>
#include <QImage>

#include <cstdio>

namespace {

// Parses "--zoom PERCENT"; false with a message for a missing or non-numeric value.
bool ParseZoom(const QString& text, int& zoom, QString& message)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        message = QStringLiteral("render: --zoom needs a whole number of percent, not \"%1\"").arg(text);
        return false;
    }
    // Out-of-range requests are clamped like every zoom of the view.
    zoom = int(std::clamp<qlonglong>(value, CTessellorView::MinZoom, CTessellorView::MaxZoom));
    return true;
}

} // namespace

int RunRender(const QStringList& args)
{
    QStringList files;
    int zoom = 100;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zoom")) {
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
        return UsageError(QStringLiteral("render: needs FILE and OUT.png"));

    CTessellorDoc document;
    if (!LoadNet(document, files[0]))
        return 1;
    QImage image;
    QString reason;
    if (!CTessellorView::RenderSheet(document, zoom, image, reason))
        return FileError(files[1], reason);
    // Encoded in memory first, so only the checked writer touches the file and a failed write
    // leaves an earlier picture as it was.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return FileError(files[1], QStringLiteral("cannot encode the image"));
    CSafeFileWriter writer(files[1]);
    if (!writer.Write(png))
        return FileError(files[1], writer.ErrorString());
    return 0;
}
