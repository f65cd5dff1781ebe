// Every gesture and command of the view is one named step of the document's history: undoing it
// gives back the net as it was, redoing gives the net after it, and the selection never keeps an
// object that left the net. A property applied while its preview is shown records the values from
// before the preview.
#include "ToolTestSupport.h"

#include "document/CKNetJson.h"
#include "model/CKPoly.h"
#include "model/CKText.h"
#include "support/FakeRibbonValues.h"
#include "view/CInplaceEdit.h"
#include "view/CKClipboardTool.h"

#include <QPlainTextEdit>
#include <QUndoStack>

#include <functional>
#include <string>

namespace {

// Runs gestures and commands on a small net and compares text dumps of the document taken before
// and after them. One table-driven test builds a fresh net for each case, then checks the step's
// name, one undo and one redo. The other tests cover clicks that only select, property previews,
// undo during in-place typing, and a second view on the same document.
class UndoGestureTest : public ToolTest {
protected:
    // Two nets count as equal when their JSON text is equal, so a change that the dump does not
    // write goes unnoticed.
    std::string Dump() const { return CKNetJson::Dump(m_doc).toStdString(); }

    void ExpectSelectionInNet() const
    {
        for (CKDrawObject* object : Selection())
            EXPECT_TRUE(m_doc.Contains(object));
    }
};

TEST_F(UndoGestureTest, EachGestureIsOneNamedStep)
{
    FakeRibbonValues ribbon;
    struct Case {
        const char* step;
        std::function<void()> setUp;
        std::function<void()> gesture;
    };
    // The lambdas capture these by reference and net() sets them anew for each case, so a gesture
    // reaches the objects of the current document and not those of the case before.
    CKConnector* arc = nullptr;
    CKPoly* line = nullptr;
    CKText* text = nullptr;
    // The gestures below repeat these coordinates as literal points, so moving an object here
    // means changing the cases that press on it.
    const auto net = [&] {
        AddRect(Rect(100, 100, 50, 50));
        AddRect(Rect(300, 300, 50, 50));
        CKTransition* transition = AddTransition(Point(500, 100));
        AddPlace(Point(700, 100));
        arc = AddArc(transition, AddPlace(Point(500, 400)));
        line = new CKPoly(Point(100, 500), false);
        line->MoveHandle(Point(300, 500), 0);
        Add(line);
        text = new CKText(Point(600, 450));
        text->MoveHandle(Point(700, 500), 0);
        Add(text);
    };
    // Whatever setUp does is finished before the step count is read, so it may leave steps of its
    // own, as the vertex-inserting drag does for Remove Vertex.
    const std::vector<Case> cases = {
        {"Move", [&] { Click(QPoint(120, 120)); }, [&] { Drag(QPoint(120, 120), QPoint(163, 147)); }},
        {"Move", [&] { Drag(QPoint(90, 90), QPoint(360, 360)); }, [&] { Drag(QPoint(120, 120), QPoint(160, 170)); }},
        {"Resize", [&] { Drag(QPoint(90, 90), QPoint(360, 360)); }, [&] { Drag(QPoint(100, 100), QPoint(50, 60)); }},
        {"Reattach Arc", [&] { Select().Select(arc); },
         [&] {
             // The arc's end is read when the gesture runs; the drag drops it 3 pixels right of
             // and below (700, 100), the position of the first place.
             const Point end = arc->m_points.back();
             Drag(QPoint(end.x(), end.y()), QPoint(703, 103));
         }},
        {"Insert Vertex", [&] { Select().Select(line); }, [&] { Drag(QPoint(200, 500), QPoint(203, 557)); }},
        {"Remove Vertex",
         [&] {
             Select().Select(line);
             Drag(QPoint(200, 500), QPoint(203, 557));
         },
         [&] { QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, QPoint(200, 560)); }},
        {"Create Rectangle", [&] { m_view->SetCurrentTool(CTessellorView::ID_TOOL_RECTANGLE); },
         [&] { Drag(QPoint(400, 200), QPoint(460, 250)); }},
        {"Create Place", [&] { m_view->SetCurrentTool(CTessellorView::ID_TOOL_POSITION); },
         [&] { Click(QPoint(400, 560)); }},
        {"Create Arc", [&] { m_view->SetCurrentTool(CTessellorView::ID_TOOL_ARC); },
         [&] { Drag(QPoint(700, 100), QPoint(500, 100)); }},
        {"Delete", [&] { Click(QPoint(500, 100)); }, [&] { m_view->OnCommand(CTessellorView::ID_EDIT_CLEAR); }},
        {"Cut", [&] { Drag(QPoint(90, 90), QPoint(360, 360)); }, [&] { m_view->OnCommand(CTessellorView::ID_EDIT_CUT); }},
        {"Paste",
         [&] {
             Click(QPoint(500, 100));
             m_view->OnCommand(CTessellorView::ID_EDIT_COPY);
         },
         [&] { m_view->OnCommand(CTessellorView::ID_EDIT_PASTE); }},
        {"Send to Back", [&] { Click(QPoint(320, 320)); }, [&] { m_view->OnCommand(CTessellorView::ID_ARRANGE_TO_BACK); }},
        {"Line Color", [&] { Drag(QPoint(90, 90), QPoint(360, 360)); },
         [&] {
             CKPropertyValue colour(ID_PROP_LINE_COLOR);
             colour.SetColor(0xFF123456u);
             Select().ApplyProperty(colour);
         }},
        {"Edit Text", [&] { Select().Select(text); },
         [&] {
             // A failed ASSERT leaves only this lambda, not the test; the loop goes on, and the
             // comparison of the two dumps then stops it because the text has not changed.
             ASSERT_TRUE(m_view->GetInplaceEdit()->BeginEdit());
             QTest::keyClicks(m_view->GetInplaceEdit()->GetEditWindow(), QStringLiteral("new words"));
             m_view->GetInplaceEdit()->EndEdit();
         }},
        {"Move Label",
         [&] {
             Select().Select(arc->m_source->m_labels[0]);
         },
         [&] {
             // The table does not fix where the label lies, so the press point is the centre of
             // its bounds, taken just before the drag.
             Rect bounds;
             arc->m_source->m_labels[0]->GetBounds(bounds, false);
             const QPoint inside(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
             Drag(inside, inside + QPoint(0, 40));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        m_doc.OnNewDocument();
        m_view->SetCurrentTool(CTessellorView::ID_TOOL_SELECT);
        net();
        c.setUp();
        // Clearing the flag after setUp makes the state just before the gesture the unmodified
        // one, which is why the undo below must report an unmodified document again.
        m_doc.SetModifiedFlag(false);
        const int steps = m_doc.GetUndoStack()->count();
        const std::string before = Dump();
        c.gesture();
        const std::string after = Dump();
        // A gesture that missed its target would leave equal dumps, and the undo and redo checks
        // would then prove nothing.
        ASSERT_NE(after, before);
        EXPECT_EQ(m_doc.GetUndoStack()->count(), steps + 1);
        EXPECT_EQ(m_doc.UndoText().toStdString(), std::string("Undo ") + c.step);
        EXPECT_TRUE(m_doc.IsModified());

        ASSERT_TRUE(m_doc.Undo());
        EXPECT_EQ(Dump(), before);
        EXPECT_FALSE(m_doc.IsModified());
        ExpectSelectionInNet();
        ASSERT_TRUE(m_doc.Redo());
        EXPECT_EQ(Dump(), after);
        ExpectSelectionInNet();
    }
}

TEST_F(UndoGestureTest, ClicksThatOnlySelectLeaveNoStep)
{
    AddRect(Rect(100, 100, 50, 50));
    Click(QPoint(120, 120));
    Click(QPoint(500, 500));
    // The band encloses the rectangle, which spans 100 to 150 in both directions.
    Drag(QPoint(90, 90), QPoint(200, 200));
    Click(QPoint(120, 120)); // a press on the selection that does not move it
    EXPECT_EQ(m_doc.GetUndoStack()->count(), 0);
}

TEST_F(UndoGestureTest, APropertyAppliedDuringItsPreviewUndoesToTheValueBeforeThePreview)
{
    FakeRibbonValues ribbon;
    CKRect* a = AddRect(Rect(100, 100, 50, 50));
    CKRect* b = AddRect(Rect(300, 300, 50, 50));
    // Different start colours show whether each object gets back its own value and not one shared
    // by the selection.
    a->m_fillColor = 0xFF0000FFu;
    b->m_fillColor = 0xFF00FF00u;
    Select().SelectList({a, b});
    const std::string before = Dump();

    ASSERT_TRUE(m_view->BeginPreview(ID_PROP_FILL_COLOR));
    CKPropertyValue hovered(ID_PROP_FILL_COLOR);
    hovered.SetColor(0xFFFF0000u);
    m_view->ShowPreview(hovered);
    EXPECT_EQ(m_doc.GetUndoStack()->count(), 0); // a preview is never a step
    CKPropertyValue chosen(ID_PROP_FILL_COLOR);
    chosen.SetColor(0xFF333333u);
    ASSERT_TRUE(Select().ApplyProperty(chosen));
    m_view->EndPreview();
    EXPECT_EQ(a->m_fillColor, 0xFF333333u);
    EXPECT_EQ(m_doc.GetUndoStack()->count(), 1);

    ASSERT_TRUE(m_doc.Undo());
    EXPECT_EQ(a->m_fillColor, 0xFF0000FFu);
    EXPECT_EQ(b->m_fillColor, 0xFF00FF00u);
    EXPECT_EQ(Dump(), before);

    // An undo while a preview shows puts the preview's saved values back first.
    ASSERT_TRUE(m_doc.Redo());
    ASSERT_TRUE(m_view->BeginPreview(ID_PROP_FILL_COLOR));
    m_view->ShowPreview(hovered);
    ASSERT_TRUE(m_doc.Undo());
    // Equality with the first dump shows that the undo takes back the applied colour too, not just
    // the preview.
    EXPECT_EQ(Dump(), before);
}

TEST_F(UndoGestureTest, UndoWhileTypingInPlaceUndoesTheTypedText)
{
    auto* text = new CKText(Point(100, 100));
    text->MoveHandle(Point(300, 200), 0);
    Add(text);
    text->m_text = QStringLiteral("before");
    Select().Select(text);
    CKPropertyValue colour(ID_PROP_LINE_COLOR);
    colour.SetColor(0xFF123456u);
    Select().ApplyProperty(colour); // a step before, so that Undo is on
    ASSERT_TRUE(m_view->GetInplaceEdit()->BeginEdit());
    // BeginEdit puts the cursor after the existing text, so these keys give "before typed".
    QTest::keyClicks(m_view->GetInplaceEdit()->GetEditWindow(), QStringLiteral(" typed"));
    // The command has to close the editor first: the typed text becomes an Edit Text step, and
    // that step, not the colour before it, is the one undone.
    ASSERT_TRUE(m_doc.OnCommand(CTessellorDoc::ID_EDIT_UNDO));
    EXPECT_FALSE(m_view->GetInplaceEdit()->IsEditing());
    EXPECT_EQ(text->m_text, QStringLiteral("before"));
    EXPECT_EQ(m_doc.RedoText(), QStringLiteral("Redo Edit Text"));
    ASSERT_TRUE(m_doc.OnCommand(CTessellorDoc::ID_EDIT_REDO));
    EXPECT_EQ(text->m_text, QStringLiteral("before typed"));
}

TEST_F(UndoGestureTest, UndoingACreationTakesTheObjectOutOfEverySelection)
{
    auto other = MakeView(m_doc);
    m_view->SetCurrentTool(CTessellorView::ID_TOOL_RECTANGLE);
    Drag(QPoint(100, 100), QPoint(200, 200));
    ASSERT_EQ(Selection().size(), 1u);
    // Both views now select the new rectangle, so the undo must also clear a selection in the view
    // that did not create it.
    other->GetSelectTool()->SelectList(Selection());
    ASSERT_TRUE(m_doc.Undo());
    EXPECT_TRUE(Selection().empty());
    EXPECT_TRUE(other->GetSelectTool()->GetSelection().empty());
    EXPECT_TRUE(m_doc.GetObjectList().empty());
    other.reset();
}

} // namespace
