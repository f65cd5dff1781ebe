// The zoom modes and zoom commands of a sheet view, and the two coordinate conversions every
// editing tool uses.
//
// While a zoom mode is on, a left press zooms instead of editing: zoom-in drags a rubber band and
// fills the window with it, zoom-out halves the zoom. Ctrl with the wheel zooms by 10 % a line.
#pragma once

#include "platform/CommandState.h"
#include "view/COXZoomView.h"
#include "view/ViewIds.h"

#include <QCursor>

class QRubberBand;

class CZoomView : public COXZoomView {
    Q_OBJECT
public:
    enum ZoomMode { ZoomModeNone = 0, ZoomModeIn = 1, ZoomModeOut = 2 };
    // The zoom commands are among the view's command ids.
    using enum ViewIds::Command;

    explicit CZoomView(QWidget* parent = nullptr);
    ~CZoomView() override;

    int GetZoomMode() const { return m_zoomMode; }

    // Client pixels -> logical units, in place.
    void ClientToLogical(Point& point) const;
    // Logical rectangle -> client pixels, in place (both corners converted).
    void LogicalToClient(Rect& rect) const;

    // The zoom commands by id; false for ids that are not zoom commands.
    virtual bool OnCommand(int id);
    virtual CommandState GetCommandState(int id) const;
    static bool IsZoomCommand(int id);

    void OnZoomIn();
    void OnZoomOut();
    void OnZoomOff();
    void OnZoomToFit();
    // Fits what lies on the sheet with a margin (the whole sheet when nothing does). Content too
    // large even for the smallest zoom is shown at that zoom around its centre, the status bar
    // says so, and the result is false.
    bool OnZoomToContent();
    static constexpr int ContentMargin = 20;
    // The next stop of the zoom ladder above (direction > 0) or below the current zoom, about
    // the middle of the window.
    void OnZoomStep(int direction);
    static int NextZoomStop(int percent, int direction);

    const QCursor& GetZoomInCursor() const { return m_zoomInCursor; }
    const QCursor& GetZoomOutCursor() const { return m_zoomOutCursor; }

protected:
    // The bounds of what lies on the sheet, for fitting the content; empty when nothing does.
    virtual Rect ContentBounds() const { return Rect(); }

    // Left press while a zoom mode is on: starts the zoom-in band or zooms out.
    void ZoomModeButtonDown(QPoint client);
    // True while a zoom-in band is being dragged; the band follows the moves and the release.
    bool IsBanding() const { return m_banding; }
    void ZoomBandMove(QPoint client);
    void ZoomBandEnd(QPoint client);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Esc drops a zoom-in band without zooming.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DropBand();
    // Scrolls, without zooming, so that the middle of the logical rectangle is in the middle of
    // the window (as far as the sheet reaches).
    void CentreOn(const Rect& logical);
    int m_zoomMode = ZoomModeNone;
    QCursor m_zoomInCursor;
    QCursor m_zoomOutCursor;
    bool m_banding = false;
    QPoint m_bandStart;
    QRubberBand* m_band = nullptr;
};
