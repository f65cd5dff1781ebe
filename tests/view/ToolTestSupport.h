// A document with one shown view for the widget tests of the editing tools, and helpers that
// drive gestures with real mouse and key events: a press starts the tool's gesture, the moves and
// the release that follow feed it through the view.
#pragma once

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// A view that records the client areas it is asked to repaint.
class RecordingToolView : public CTessellorView {
public:
    using CTessellorView::CTessellorView;
    std::vector<QRect> m_repaints;

    bool Repainted(const QRect& area) const
    {
        for (const QRect& r : m_repaints)
            if (r.contains(area))
                return true;
        return false;
    }

protected:
    void InvalidateClientArea(const QRect& area) override
    {
        m_repaints.push_back(area);
        CTessellorView::InvalidateClientArea(area);
    }
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offscreen platform cannot grab the pointer and says so at every gesture.
        static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("grabbing the mouse")))
                previous(type, context, message);
        });
        m_doc.OnNewDocument();
        m_view = MakeView(m_doc);
    }

    void TearDown() override
    {
        m_doc.Simulation().SetRunningForTests(false);
        m_view.reset();
    }

    // A shown 800 x 600 view at 100 %: client pixels equal logical units (the sheet is larger
    // than the window, so it is not centred and starts unscrolled).
    static std::unique_ptr<RecordingToolView> MakeView(CTessellorDoc& doc)
    {
        auto view = std::make_unique<RecordingToolView>(&doc);
        view->resize(800, 600);
        view->show();
        view->OnInitialUpdate();
        return view;
    }

    template <typename T>
    T* Add(T* object)
    {
        m_doc.AddObjects({object});
        return object;
    }

    CKRect* AddRect(const Rect& rect)
    {
        auto* shape = new CKRect(Point(rect.x, rect.y), CKRect::Rectangle);
        shape->m_rect = rect;
        return Add(shape);
    }

    // A place or transition with its two labels, added as the creation tool adds them.
    template <typename Member>
    Member* AddMember(Point centre, const QString& name)
    {
        auto* member = new Member;
        member->m_center = centre;
        member->m_name = name;
        auto* nameLabel = new CKLabel(member, 0, true);
        auto* propertyLabel = new CKLabel(member, 1, false);
        member->UpdateLabelPositions();
        m_doc.AddObjects({nameLabel, propertyLabel, member});
        return member;
    }
    CKPosition* AddPlace(Point centre, const QString& name = QStringLiteral("P")) { return AddMember<CKPosition>(centre, name); }
    CKTransition* AddTransition(Point centre, const QString& name = QStringLiteral("T"))
    {
        return AddMember<CKTransition>(centre, name);
    }

    CKConnector* AddArc(CKNetMember* source, CKNetMember* target)
    {
        auto* arc = new CKConnector(source->m_center);
        auto* nameLabel = new CKLabel(arc, 0, false);
        auto* weightLabel = new CKLabel(arc, 1, false);
        arc->SetSource(source, true);
        arc->SetTarget(target, true);
        arc->UpdateEnds();
        m_doc.AddObjects({nameLabel, weightLabel, arc});
        return arc;
    }

    QWidget* Viewport() const { return m_view->viewport(); }
    CSelectTool& Select() const { return *m_view->GetSelectTool(); }
    const DrawObjectList& Selection() const { return Select().GetSelection(); }

    // Presses the left button at a point, notes whether the press started a gesture, and runs the
    // steps that follow it (moves, keys, the release).
    void Gesture(QPoint press, const std::function<void()>& steps, Qt::KeyboardModifiers modifiers = {},
                 QWidget* target = nullptr)
    {
        QWidget* widget = target ? target : Viewport();
        QTest::mousePress(widget, Qt::LeftButton, modifiers, press);
        m_lastGestureTracked = QWidget::mouseGrabber() == widget;
        steps();
    }

    void Move(QPoint point, QWidget* target = nullptr) { QTest::mouseMove(target ? target : Viewport(), point); }
    void Release(QPoint point, Qt::KeyboardModifiers modifiers = {}, QWidget* target = nullptr)
    {
        QTest::mouseRelease(target ? target : Viewport(), Qt::LeftButton, modifiers, point);
    }

    // Press, two moves (the second reaches the end point) and the release there.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers releaseModifiers = {}, QWidget* target = nullptr)
    {
        Gesture(from, [=, this] {
            Move((from + to) / 2, target);
            Move(to, target);
            Release(to, releaseModifiers, target);
        }, {}, target);
    }

    void Click(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        Gesture(point, [=, this] { Release(point, modifiers); }, modifiers);
    }

    // A drag that is cancelled at `to`, by Esc or by the right button, before any release.
    void CancelledDrag(QPoint from, QPoint to, bool byEscape)
    {
        Gesture(from, [=, this] {
            Move((from + to) / 2);
            Move(to);
            if (byEscape) {
                QTest::keyClick(Viewport(), Qt::Key_Escape);
            } else {
                QTest::mousePress(Viewport(), Qt::RightButton, {}, to);
                QTest::mouseRelease(Viewport(), Qt::RightButton, {}, to);
            }
            Release(to);
        });
    }

    static Rect Bounds(CKDrawObject* object)
    {
        Rect bounds;
        object->GetBounds(bounds, false);
        return bounds;
    }

    CTessellorDoc m_doc;
    std::unique_ptr<RecordingToolView> m_view;
    bool m_lastGestureTracked = false;
};
