// Paints a net's sheet: the workspace around it, the paper, the grid, every drawable object, the
// fireable marks of the token game, the editing feedback of a view and the dots of the token
// animation.
//
// The one painter of the program: the net view paints its visible part with it, printing puts
// the whole sheet on a page, and pictures of the whole sheet (PNG, SVG, PDF) are made into
// memory for the callers to write through their checked file writer. Qt Gui only, so the
// headless tool and the benchmarks paint without a window system.
//
// What is painted follows what is visible: objects whose bounds lie wholly outside the painted
// area are skipped, a polygon with far more vertices than the pixels it covers is painted from a
// reduced copy of its vertices, a shape whose edges would cost far more to rasterise than the
// painted area has pixels is drawn at a lower resolution and scaled up, and the grid costs at
// most one fill of the area.
#pragma once

#include "platform/Geometry.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

class CKDrawObject;
class CKPoly;
class CKTransition;
class CTessellorDoc;
class QImage;
class QPainter;
class QRect;
struct DrawResources;

class CKSheetPainter {
public:
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 1000;
    // Pictures larger than this many pixels a side (at their zoom) are refused.
    static constexpr int MaxRenderExtent = 20000;
    // One logical unit is one pixel at this resolution; text is measured at it too.
    static constexpr int SheetDpi = 96;
    // The largest PDF page side, in points (200 inches, what PDF readers accept).
    static constexpr double MaxPageSide = 14400.0;

    enum class Format { Png, Svg, Pdf };

    // What one paint includes.
    struct Options {
        bool printing = false;   // the page branch: paper over the whole page, no feedback
        bool workspace = true;   // fill around the sheet with the workspace colour
        int zoom = 100;          // the grid is drawn from 100 % up
        // The editing grid where the document shows it (the net view); pages and pictures
        // leave it out unless asked.
        bool grid = true;
        // While the token game is on, a green frame around every transition whose arcs let it
        // fire (the net view's; pictures and pages leave them out).
        bool fireableMarks = false;
        // More arcs cross the window than it can show apart (IsCrowded): arcs are drawn as plain
        // lines one pixel wide, without end caps or smoothing; places and transitions lose their
        // smoothing too (the plain ones are copied from one image per look), and a label that would overlap a label drawn before it is left out. The
        // view decides it for its whole window, so that a repaint of a part of it looks as that
        // part does in a repaint of all.
        bool crowded = false;
        // The logical area of the whole window when crowded: the plain lines are cut to it and
        // their ends put on whole pixels of it, so that arcs running within a pixel of each other
        // are one line, drawn once, whichever part of the window is painted.
        QRectF window;
        // The live view's selection and tracker feedback, painted over the objects.
        std::function<void(QPainter&)> feedback;
    };

    explicit CKSheetPainter(CTessellorDoc& document) : m_document(document) {}

    // How much of a window (a logical rectangle shown at `scale` device-independent pixels per
    // unit) the arcs crossing it would ink at most, as a share of its area; and whether that is
    // more than lines can be told apart at.
    static double ArcInk(CTessellorDoc& document, const QRectF& window, double scale);
    static bool IsCrowded(CTessellorDoc& document, const QRectF& window, double scale);

    // The colour around the sheet: the desktop's application-workspace grey.
    static QColor WorkspaceColor();

    // Paints the part of the sheet inside the logical clip rectangle; the painter already maps
    // logical units to its device (a scale and a translation). The same as PaintSheet followed
    // by PaintOverlay.
    void Paint(QPainter& g, const QRectF& logicalClip, const Options& options) const;
    // What stays put while tokens travel: the workspace, the paper, the objects and the fireable
    // marks.
    void PaintSheet(QPainter& g, const QRectF& logicalClip, const Options& options) const;
    // What is painted over it: the feedback and the moving tokens (nothing when printing).
    void PaintOverlay(QPainter& g, const QRectF& logicalClip, const Options& options) const;
    // How far a fireable mark reaches beyond its transition's bar, in logical units at a scale
    // (device pixels per unit), and the logical area it covers.
    static double FireableMarkReach(double scale);
    static QRectF FireableMarkArea(const CKTransition& transition, double scale);
    // Paints the sheet fitted whole on a page (device pixels), as printing does.
    void PaintPage(QPainter& g, const QRect& page) const;

    // The whole sheet at a zoom (clamped to MinZoom..MaxZoom) into a new image, without feedback
    // (and without the grid unless SetPictureGrid asked for it).
    // False with a one-line reason when the sheet is empty, the image would be larger than
    // MaxRenderExtent pixels a side, or it cannot be allocated.
    bool RenderImage(int zoom, QImage& image, QString& error) const;
    // The whole sheet as a picture file's bytes: PNG as RenderImage; SVG of the same size with
    // text as text and one group per object (class "place", "transition", "arc", "label" or
    // "shape"); PDF with the sheet fitted on one page of the sheet's proportions. Same refusals.
    bool RenderPicture(Format format, int zoom, QByteArray& bytes, QString& error) const;
    // Pictures show this logical rectangle of the sheet instead of the whole sheet (an empty one
    // goes back to the whole sheet).
    void SetPictureArea(const QRect& area) { m_pictureArea = area; }
    // Pictures of every format show the editing grid as the view does (where the document shows
    // it, from 100 % up); without this they show plain paper.
    void SetPictureGrid(bool shown) { m_pictureGrid = shown; }
    // What lies on the sheet with a margin around it, within the sheet; the whole sheet when
    // nothing lies on it. Pictures of "the net only" show this area.
    static QRect ContentArea(CTessellorDoc& document, int margin);

    // The format a file name asks for by its extension (".svg", ".pdf"); PNG for any other.
    static Format FormatOfPath(const QString& path);
    // The format of a known picture extension (any case), or none for another or no extension.
    static std::optional<Format> FormatOfExtension(const QString& path);
    // The known picture extensions, without dots: "png, svg, pdf".
    static QString KnownExtensions();

    // Printing fit: the extent that fits a sheet uniformly on a printable area (fractions
    // truncated), and the mapping of logical units onto it from its top-left corner.
    static QSize PageExtent(QSize sheet, QSize printable);
    static QTransform PageTransform(QSize sheet, const QRect& printable);

private:
    // The part of the sheet a picture shows.
    QRect PictureArea() const;
    // Paints the area fitted on a page (device pixels), with the grid of a zoom when asked.
    void PaintArea(QPainter& g, const QRect& page, const QRect& area, bool grid = false, int zoom = 100) const;
    // The picture size at a zoom, or false with the reason.
    bool PictureSize(int zoom, QSize& size, QString& error) const;
    void PaintPaper(QPainter& g, const QRectF& clip, const Options& options) const;
    void PaintObject(QPainter& g, CKDrawObject* object, const DrawResources& resources) const;
    // Draws into an image covering the device area at `scale` of its resolution, then scales the
    // image onto the area: the stand-in for a shape too costly to rasterise at full resolution.
    // A filled polygon (`filled`, with the vertices drawn) gets its fill from CKFillMask.
    static void PaintThroughImage(QPainter& g, const std::function<void(QPainter&)>& draw, CKPoly* filled,
                                  const std::vector<Point>& vertices, const QRect& area, double scale);
    void PaintTokenDots(QPainter& g) const;
    void PaintFireableMarks(QPainter& g, const std::vector<CKDrawObject*>& near, const QRectF& clip,
                            double scale) const;
    bool IsShown(CKDrawObject* object, const QRectF& clip) const;
    QByteArray RenderSvg(int zoom) const;
    QByteArray RenderPdf(int zoom) const;

    CTessellorDoc& m_document;
    QRect m_pictureArea;
    bool m_pictureGrid = false;
};
