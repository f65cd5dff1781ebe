// Files of the first program version: the old object layouts and trailer, names from the old
// name labels, new arc names and weight labels, and the conversion question before saving.
#include "DocumentTestSupport.h"

#include "document/CKConversionPrompt.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKLine.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/CKTransition.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns the object at a zero-based list index, or null when it is of another class. The index
// must lie inside the list.
template <typename T> T* Nth(CTessellorDoc& d, int index)
{
    auto it = d.GetObjectList().begin();
    std::advance(it, index);
    return dynamic_cast<T*>(*it);
}

// Answers the conversion question with a fixed value and records its text. It installs itself for
// its own lifetime, and its destructor sets the instance to null rather than to an earlier one, so
// two of them must not overlap.
class AnswerPrompt : public CKConversionPrompt {
public:
    explicit AnswerPrompt(bool answer) : m_answer(answer) { SetInstance(this); }
    ~AnswerPrompt() override { SetInstance(nullptr); }
    bool ConfirmConversion(const QString& message) override
    {
        // An empty m_asked afterwards means that the question was not put.
        m_asked = message;
        return m_answer;
    }
    bool m_answer;
    QString m_asked;
};

} // namespace

TEST(LegacyFormat, ConvertsObjectsNamesAndSettings)
{
    CTessellorDoc doc;
    LoadOrFail(doc, LegacyNet());
    // Loading converts the objects in memory, but the document counts as old until it is saved.
    // That is what makes the save ask first.
    EXPECT_TRUE(doc.IsOldFormat());
    EXPECT_FALSE(doc.IsModified());
    ASSERT_EQ(doc.GetObjectList().size(), 9u);
    int id = 0;
    for (CKDrawObject* object : doc.GetObjectList())
        EXPECT_EQ(object->GetID(), ++id);

    auto* place = Nth<CKPosition>(doc, 0);
    auto* transition = Nth<CKTransition>(doc, 1);
    auto* arc = Nth<CKConnector>(doc, 2);
    ASSERT_TRUE(place && transition && arc);
    EXPECT_EQ(place->m_name, QString::fromUtf16(u"Lager\u00e9"));
    EXPECT_EQ(place->m_center, Point(-2, 20));
    EXPECT_EQ(int(place->m_tokens), 2);
    EXPECT_EQ(place->m_capacity, 5);
    EXPECT_EQ(transition->m_name, "Feuer");
    EXPECT_EQ(transition->m_center, Point(120, 7));
    EXPECT_EQ(transition->m_timingKind, 2);
    EXPECT_EQ(transition->m_firstParam, 500);
    EXPECT_EQ(transition->m_secondParam, 900);
    EXPECT_EQ(arc->m_name, "A1");
    // The arc received the new name A1, and the counter moved along so that the next arc does not
    // get the same name.
    EXPECT_EQ(doc.Settings().arcCounter, 1);
    EXPECT_EQ(arc->m_source, place);
    EXPECT_EQ(arc->m_target, transition);
    EXPECT_EQ(arc->m_weight, 3);
    EXPECT_EQ(arc->m_kind, CKConnector::Test);

    auto* placeLabel = Nth<CKLabel>(doc, 3);
    ASSERT_NE(placeLabel, nullptr);
    EXPECT_EQ(placeLabel->m_owner, place);
    // The link runs both ways: the label knows its owner, and the owner holds it in slot 0, the
    // slot for the name.
    EXPECT_EQ(place->m_labels[0], placeLabel);
    EXPECT_EQ(placeLabel->m_rect, Rect(40, 30, 64, 16));
    EXPECT_TRUE(placeLabel->m_visible);

    auto* rect = Nth<CKRect>(doc, 5);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_rect, Rect(10, 20, 40, 40));
    EXPECT_EQ(rect->m_fillColor, 0xFF112233u);
    EXPECT_EQ(rect->m_lineColor, 0xFF445566u);
    EXPECT_TRUE(rect->m_noLine);
    EXPECT_EQ(rect->m_penWidth, 1.0f);
    EXPECT_EQ(rect->m_fillStyle, -2);

    auto* text = Nth<CKText>(doc, 6);
    ASSERT_NE(text, nullptr);
    // An old box sizes itself to its text; only its corner comes from the file.
    EXPECT_EQ(text->m_rect.x, 20);
    EXPECT_EQ(text->m_rect.y, 5);
    EXPECT_TRUE(text->m_autoSize);
    // The width is measured with the fonts at hand, so it is checked for being positive and not
    // for a fixed number.
    EXPECT_GT(text->m_rect.width, 0);
    EXPECT_EQ(text->m_textColor, 0xFFFF0000u);
    EXPECT_EQ(text->m_fontName, "Arial");
    EXPECT_EQ(text->m_fontSize, 12.0f);
    EXPECT_EQ(text->m_fontStyle, CKText::Bold | CKText::Italic | CKText::Underline);
    EXPECT_EQ(text->m_text, "Hallo");

    auto* line = Nth<CKLine>(doc, 7);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_points, (PointList{Point(1, 2), Point(30, -4)}));
    EXPECT_EQ(line->m_dashStyle, 0);
    EXPECT_EQ(line->m_lineColor, 0xFFFF0000u);

    // The arc's new weight label comes last, hidden.
    auto* weight = Nth<CKLabel>(doc, 8);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->m_owner, arc);
    EXPECT_EQ(weight->m_index, 1);
    EXPECT_FALSE(weight->m_visible);
    EXPECT_EQ(arc->m_labels[1], weight);

    EXPECT_EQ(doc.Settings().sheetWidth, 1200);
    EXPECT_EQ(doc.Settings().sheetHeight, 800);
    EXPECT_EQ(doc.Settings().placeCounter, 5);
    EXPECT_EQ(doc.Settings().transitionCounter, 7);
    EXPECT_EQ(doc.Settings().gridSpacing, 15);
    EXPECT_EQ(int(doc.Simulation().Period()), 300);
    EXPECT_EQ(int(doc.Simulation().Time()), 40);
    EXPECT_EQ(int(doc.Simulation().Settings().sampleTime), 2);
    EXPECT_EQ(doc.Settings().paperColor, 0xFFAABBCCu);
    EXPECT_FALSE(doc.Settings().showLabels);
    EXPECT_TRUE(doc.Settings().showGrid);
    EXPECT_FALSE(doc.Settings().alignToGrid);
    // Eight objects come from the file and the added weight label is the ninth, so the last
    // identifier given is 9.
    EXPECT_EQ(doc.Settings().nextId, 9);
    EXPECT_TRUE(doc.OldNames().empty());
}

TEST(LegacyFormat, ExtremePlaceCounterDoesNotOverflow)
{
    FileBytes f;
    // An old file without objects: a sheet of 1000 by 1000, another integer and the extreme place
    // counter. The 74 zero bytes fill up the trailer so that it does not end early.
    f.Count(0).Int(1000).Int(1000).Int(0).Int(INT32_MIN).Zeros(16 * 4 + 10);
    CTessellorDoc doc;
    LoadOrFail(doc, f.Data());
    // Loading takes 1000000 off the stored counter. For INT32_MIN this wraps around to 2146483648;
    // the expected value is worked out unsigned, where wrapping is defined, while signed overflow
    // is not.
    EXPECT_EQ(doc.Settings().placeCounter, int32_t(uint32_t(INT32_MIN) - 1000000u));
}

TEST(LegacyFormat, SavingAsksBeforeConverting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.tlr"));
    {
        // The inner block closes the file, which writes out buffered data before the document
        // opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LegacyNet());
    }
    CTessellorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    {
        AnswerPrompt cancel(false);
        // Declining must stop the save completely: it reports failure, the document stays old and
        // the file keeps its bytes.
        EXPECT_FALSE(doc.OnSaveDocument(path));
        EXPECT_EQ(cancel.m_asked,
                  "Old \"Tessellor1\" Document version will be converted by saving\r\n(no backward compatibility!)");
        EXPECT_TRUE(doc.IsOldFormat());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), LegacyNet());
    }
    {
        // The first prompt is gone by now, so this one can take its place.
        AnswerPrompt ok(true);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        EXPECT_FALSE(doc.IsOldFormat());
        // Forgets the first question, so that text found after the second save could only come
        // from a new one.
        ok.m_asked.clear();
        EXPECT_TRUE(doc.OnSaveDocument(path));
        EXPECT_TRUE(ok.m_asked.isEmpty()); // asked only while the document is in the old format
    }
    CTessellorDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_FALSE(back.IsOldFormat());
    // The weight label added by the conversion is now stored like the other objects, which keeps
    // the count at nine.
    EXPECT_EQ(back.GetObjectList().size(), 9u);
    EXPECT_EQ(dynamic_cast<CKPosition*>(back.GetObjectList().front())->m_name, QString::fromUtf16(u"Lager\u00e9"));
}
