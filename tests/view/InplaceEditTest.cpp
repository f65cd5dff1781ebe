// In-place editing of a text box: opened by a double click on the selected text box only, closed
// by Esc, by a click elsewhere or by clearing the selection, always applying the text; growing
// with its text when the box sizes itself.
#include "ToolTestSupport.h"

#include "model/CKText.h"
#include "view/CInplaceEdit.h"

namespace {

class InplaceEditTest : public ToolTest {
protected:
    CKText* AddText(bool autoSize)
    {
        auto* text = new CKText(Point(100, 100));
        text->m_rect = Rect(100, 100, 80, 30);
        text->m_autoSize = autoSize;
        return Add(text);
    }

    CInplaceEdit& Editor() { return *m_view->GetInplaceEdit(); }

    // Selects the object with a click and double-clicks it.
    void OpenOn(QPoint point)
    {
        Click(point);
        QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, point);
    }
};

TEST_F(InplaceEditTest, EscClosesAndKeepsTheTypedText)
{
    CKText* text = AddText(false);
    OpenOn(QPoint(120, 110));
    QPlainTextEdit* edit = Editor().GetEditWindow();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Text"));
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(95, 95)); // 5 pixels above and left of the box

    QTest::keyClicks(edit, QStringLiteral(" box"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(Editor().IsEditing());
    EXPECT_EQ(text->m_text, QStringLiteral("Text box"));
    EXPECT_EQ(Selection(), DrawObjectList{text}); // Esc in the editor does not reach the view
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(InplaceEditTest, ClickElsewhereOrClearingTheSelectionAppliesTheText)
{
    CKText* text = AddText(false);
    OpenOn(QPoint(120, 110));
    ASSERT_TRUE(Editor().IsEditing());
    QTest::keyClicks(Editor().GetEditWindow(), QStringLiteral("!"));
    Click(QPoint(600, 500));
    EXPECT_FALSE(Editor().IsEditing());
    EXPECT_EQ(text->m_text, QStringLiteral("Text!"));
    EXPECT_TRUE(Selection().empty());

    OpenOn(QPoint(120, 110));
    ASSERT_TRUE(Editor().IsEditing());
    Editor().GetEditWindow()->setPlainText(QStringLiteral("cleared"));
    Select().ClearSelection(true);
    EXPECT_FALSE(Editor().IsEditing());
    EXPECT_EQ(text->m_text, QStringLiteral("cleared"));
}

TEST_F(InplaceEditTest, GrowsWithItsTextOnlyWhenTheBoxSizesItself)
{
    const QString longWord(60, QLatin1Char('W'));
    for (bool autoSize : {true, false}) {
        SCOPED_TRACE(autoSize);
        Select().ClearSelection(true);
        CKText* text = AddText(autoSize);
        text->m_rect = Rect(300, 300, 80, 30);
        OpenOn(QPoint(320, 310));
        QPlainTextEdit* edit = Editor().GetEditWindow();
        ASSERT_NE(edit, nullptr);
        const int width = edit->width();
        QTest::keyClicks(edit, longWord);
        if (autoSize)
            EXPECT_GT(edit->width(), width);
        else
            EXPECT_EQ(edit->width(), width);
        QTest::keyClick(edit, Qt::Key_Escape);
    }
}

TEST_F(InplaceEditTest, OpensOnlyOnASingleSelectedTextBox)
{
    AddPlace(Point(400, 400));
    OpenOn(QPoint(400, 400));
    EXPECT_EQ(Selection().size(), 1u);
    EXPECT_FALSE(Editor().IsEditing());

    AddText(false);
    Select().SelectList(DrawObjectList(m_doc.GetObjectList().begin(), m_doc.GetObjectList().end()));
    EXPECT_FALSE(Editor().BeginEdit());
}

} // namespace
