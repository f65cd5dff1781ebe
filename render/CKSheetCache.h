// A view's picture of the sheet kept between paints while the token game runs.
//
// During an animation only the tokens move, yet every frame used to paint the whole net again.
// This class paints what stays put (CKSheetPainter::PaintSheet: workspace, paper, objects and
// fireable marks) once into an image at the device's pixel ratio; each paint then copies the
// image and draws the overlay (feedback and moving tokens) over it, which looks exactly like
// painting everything.
//
// The image is painted whole again when the view's state (client size, zoom and scroll, painter
// options, the target's pixel ratio and format) or the document's (its change count, settings, sheet, number of
// objects, whether the token game is on) differs from what it was painted for. Between those,
// the places and transitions in sight are watched: a place whose token count changed, or a
// transition whose enabling, timer or fireable mark changed, has its part of the image painted
// again before the copy.
#pragma once

#include "render/CKSheetPainter.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <vector>

class CKNetMember;
class CTessellorDoc;
class QPainter;

class CKSheetCache {
public:
    // The view state a picture is painted for.
    struct Key {
        QSize size;            // the client area, device-independent pixels
        QTransform transform;  // logical units to device-independent pixels (zoom and scroll)
        bool operator==(const Key& other) const = default;
    };

    explicit CKSheetCache(CTessellorDoc& document) : m_document(document) {}

    // Paints the area (device-independent pixels of the client area) through g, whose world
    // transform is ignored: the picture brought up to date, then the overlay of the options. The
    // picture has the pixel ratio and the format of the device g paints on.
    void Paint(QPainter& g, const QRect& area, const Key& key, const CKSheetPainter::Options& options);
    // Forgets the picture and the objects it watches (the view's contents go away or the token
    // game ended).
    void Clear();
    bool IsEmpty() const { return m_image.isNull(); }

    // How often the picture was painted whole and in parts since it was made (tests, benchmarks).
    int WholePaints() const { return m_wholePaints; }
    int PartPaints() const { return m_partPaints; }

private:
    // What the document contributes to the picture besides the places' and transitions' states.
    struct DocumentState {
        uint64_t changeCount = 0;
        size_t objectCount = 0;
        int sheetWidth = 0;
        int sheetHeight = 0;
        int gridSpacing = 0;
        uint32_t paperColor = 0;
        bool showGrid = false;
        bool showLabels = false;
        bool simulation = false;
        bool operator==(const DocumentState& other) const = default;
    };
    // The painter options the picture depends on (the overlay's are taken at every paint).
    struct PictureOptions {
        bool workspace = true;
        int zoom = 100;
        bool fireableMarks = false;
        bool crowded = false;
        bool operator==(const PictureOptions& other) const = default;
    };
    // A place or transition in sight, with the state it was painted in and the part of the image
    // (device-independent pixels) it and its fireable mark cover.
    struct Watched {
        CKNetMember* member = nullptr;
        QRect area;
        uint32_t state = 0;
    };

    DocumentState ReadDocument() const;
    static PictureOptions ReadOptions(const CKSheetPainter::Options& options);
    static uint32_t StateOf(CKNetMember* member);
    void PaintWhole(QImage::Format format, qreal pixelRatio);
    // Paints the parts of watched members whose state changed again.
    void PaintChanged();
    // The painter's options for the still part, from the options the picture was made with.
    CKSheetPainter::Options SheetOptions() const;

    CTessellorDoc& m_document;
    QImage m_image;
    Key m_key;
    qreal m_pixelRatio = 1;
    DocumentState m_documentState;
    PictureOptions m_pictureOptions;
    std::vector<Watched> m_watched;
    int m_wholePaints = 0;
    int m_partPaints = 0;
};
