// The current file layout: exact bytes, a round trip of every stored class with its links, the
// refusal of damaged files, and saving that never destroys the previous file.
#include "DocumentTestSupport.h"

#include "model/CKConnector.h"
#include "model/CKGroup.h"
#include "model/CKLabel.h"
#include "model/CKLine.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/CKTransition.h"
#include "support/ArchiveBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fetches the object at a zero-based place in the document's list. The dynamic_cast gives null
// when that object has another class, so callers test the result before using it. The index must
// be below the list size, because the iterator is dereferenced without a check.
template <typename T> T* Nth(CTessellorDoc& d, int index)
{
    auto it = d.GetObjectList().begin();
    std::advance(it, index);
    return dynamic_cast<T*>(*it);
}

// A document with one object of every stored class, linked, and non-default settings.
struct FullNet {
    CTessellorDoc doc;
    // Kept as members because the constructor links the arc and the labels to them before handing
    // them to the document.
    CKPosition* place = new CKPosition;
    CKTransition* transition = new CKTransition;
    CKConnector* arc = new CKConnector(Point(0, 0));

    FullNet()
    {
        // Starts from a new document, so the values set below are the differences from its
        // defaults.
        doc.OnNewDocument();
        place->m_center = Point(100, 120);
        place->m_size = 30;
        place->m_name = QStringLiteral("Lager");
        place->m_tokens = 3;
        place->m_capacity = 9;
        place->m_initialTokens = 2;
        place->m_counter = 4;
        transition->m_center = Point(300, -20);
        transition->m_name = QStringLiteral("T\u00e9");
        transition->m_timingKind = 3;
        transition->m_remaining = 17;
        transition->m_firstParam = 5;
        transition->m_secondParam = 50;
        transition->m_counter = 6;
        // Set to true on purpose: the round trip expects this flag to come back false, which shows
        // that it is not carried by the file.
        transition->m_enabled = true;
        arc->m_points = {Point(110, 120), Point(200, 60), Point(290, -20)};
        arc->m_kind = CKConnector::Inhibitor;
        arc->m_weight = 7;
        arc->m_name = QStringLiteral("A9");
        // Both ends are attached before the save, so the file has two links to restore. The loaded
        // members must then list this arc again.
        arc->SetSource(place, false);
        arc->SetTarget(transition, false);

        auto* rect = new CKRect(Point(5, 6), CKRect::Ellipse);
        // The width is negative: a rectangle dragged to the left has to come back as it was, not
        // normalised to a positive width.
        rect->m_rect = Rect(5, 6, -40, 50);
        rect->m_penWidth = 2.5f;
        rect->m_dashStyle = 3;
        rect->m_fillStyle = 17;
        rect->m_lineColor = 0x80112233u;
        rect->m_fillColor = 0xFF445566u;
        rect->m_backColor = 0x01020304u;
        rect->m_noLine = true;
        auto* poly = new CKPoly(Point(1, 1), true);
        poly->m_points = {Point(1, 1), Point(50, 3), Point(20, 40)};
        // Matches the points: x runs from 1 to 50 and y from 1 to 40, which gives a width of 49
        // and a height of 39.
        poly->m_rect = Rect(1, 1, 49, 39);
        auto* line = new CKLine;
        line->m_points = {Point(-5, -5), Point(5, 5)};
        line->m_rect = Rect(-5, -5, 10, 10);
        auto* text = new CKText;
        text->m_rect = Rect(10, 20, 80, 30);
        // 300 characters are more than a single length byte can count (255), so the longer form of
        // a stored string length is exercised too.
        text->m_text = QString(300, QChar('x'));
        text->m_fontName = QStringLiteral("Arial");
        text->m_fontStyle = CKText::Bold | CKText::Underline;
        text->m_fontSize = 13.5f;
        text->m_hAlign = CKText::Far;
        text->m_vAlign = CKText::Near;
        text->m_textColor = 0xFF00FF00u;
        text->m_autoSize = false;
        auto* group = new CKGroup;
        group->m_rect = Rect(7, 8, 9, 10);

        doc.AddObjects({rect, poly, line, text, group, place, transition, arc,
                        new CKLabel(place, 0, true), new CKLabel(place, 1, false), new CKLabel(arc, 1, true)});
        // A copy is changed and then set as a whole; editing it has no effect on the document
        // until SetSettings.
        CKDocumentSettings settings = doc.Settings();
        settings.sheetWidth = 2000;
        settings.sheetHeight = 900;
        settings.gridSpacing = 25;
        settings.showGrid = false;
        settings.alignToGrid = false;
        settings.showLabels = false;
        settings.paperColor = 0xFFABCDEFu;
        settings.placeCounter = 11;
        settings.transitionCounter = 12;
        settings.arcCounter = 13;
        doc.SetSettings(settings);
        // Period, time and limits belong to the simulation and not to the settings above, so they
        // need their own calls.
        doc.Simulation().SetPeriod(250);
        doc.Simulation().SetTime(4000);
        doc.Simulation().SetSampleTime(3);
        doc.Simulation().SetTimeLimit(9000);
        doc.Simulation().SetStepLimit(77);
        doc.Simulation().SetStepCount(12);
    }
};

} // namespace

TEST(FileFormat, EmptyNetBytes)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    // The expected bytes are the count 0xFFFFFFFF in its six-byte form, the number 2, an object
    // count of 0 and the tail of a cleared document. Comparing hex text makes a mismatch readable
    // in the test output.
    EXPECT_EQ(doc.SaveToBytes().toHex(), (Hex("ffffffffffff" "0200" "0000") + kClearedTail).toHex());
}

TEST(FileFormat, LargeCountAndClassTags)
{
    CTessellorDoc doc;
    doc.OnNewDocument();
    DrawObjectList objects;
    // 70000 objects do not fit a 16-bit count, which forces the long form checked below.
    for (int i = 0; i < 70000; ++i)
        objects.push_back(new CKRect(Point(i, 0), CKRect::Rectangle));
    doc.AddObjects(objects);
    const QByteArray bytes = doc.SaveToBytes();
    // The object count starts at byte 8, after the six-byte opening count and the two bytes of the
    // number 2. It is ffff followed by 32 bits with the low byte first: 70 11 01 00 is 0x00011170,
    // or 70000.
    EXPECT_EQ(bytes.mid(8, 6), Hex("ffff70110100"));
    // The first object brings its class along: ffff for a new class, schema 2, name length 6 and
    // the six letters, 12 bytes together.
    EXPECT_EQ(bytes.mid(14, 12), Hex("ffff02000600") + "CKRect");
    // The first rectangle's data takes 45 bytes. The second object then names its class by number
    // instead of repeating it: 01 80 is 0x8001, the class bit 0x8000 plus index 1.
    EXPECT_EQ(bytes.mid(14 + 12 + 45, 2), Hex("0180"));

    CTessellorDoc back;
    LoadOrFail(back, bytes);
    EXPECT_EQ(back.GetObjectList().size(), 70000u);
    // nextId holds the last identifier given out, not the next free one: 70000 objects leave it at
    // 70000.
    EXPECT_EQ(back.Settings().nextId, 70000);
    EXPECT_EQ(back.GetObjectList().back()->GetID(), 70000);
}

TEST(FileFormat, RoundTripKeepsEveryStoredFieldAndLink)
{
    FullNet net;
    const QByteArray bytes = net.doc.SaveToBytes();
    CTessellorDoc doc;
    LoadOrFail(doc, bytes);
    ASSERT_EQ(doc.GetObjectList().size(), 11u);
    EXPECT_FALSE(doc.IsOldFormat());
    EXPECT_FALSE(doc.IsModified());
    // Saving the loaded copy must give the same bytes. This also shows that the arc name and the
    // enabled flag, which differ in the two documents, have no influence on the file.
    EXPECT_EQ(doc.SaveToBytes(), bytes);

    int id = 0;
    // Identifiers are given in list order from 1 without gaps, which the link checks further down
    // depend on.
    for (CKDrawObject* object : doc.GetObjectList())
        EXPECT_EQ(object->GetID(), ++id);
    EXPECT_EQ(doc.Settings().nextId, 11);

    auto* rect = Nth<CKRect>(doc, 0);
    // The runtime class is compared as well, because dynamic_cast would also accept an object of a
    // derived class.
    ASSERT_TRUE(rect && rect->GetRuntimeClass() == RUNTIME_CLASS(CKRect));
    EXPECT_EQ(rect->m_rect, Rect(5, 6, -40, 50));
    EXPECT_EQ(rect->m_shape, CKRect::Ellipse);
    EXPECT_EQ(rect->m_penWidth, 2.5f);
    EXPECT_EQ(rect->m_dashStyle, 3);
    EXPECT_EQ(rect->m_fillStyle, 17);
    EXPECT_EQ(rect->m_lineColor, 0x80112233u);
    EXPECT_EQ(rect->m_fillColor, 0xFF445566u);
    EXPECT_EQ(rect->m_backColor, 0x01020304u);
    EXPECT_TRUE(rect->m_noLine);

    auto* poly = Nth<CKPoly>(doc, 1);
    ASSERT_TRUE(poly && poly->GetRuntimeClass() == RUNTIME_CLASS(CKPoly));
    EXPECT_TRUE(poly->m_closed);
    EXPECT_EQ(poly->m_points, (PointList{Point(1, 1), Point(50, 3), Point(20, 40)}));
    auto* line = Nth<CKLine>(doc, 2);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_points, (PointList{Point(-5, -5), Point(5, 5)}));

    auto* text = Nth<CKText>(doc, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_rect, Rect(10, 20, 80, 30));
    EXPECT_EQ(text->m_text, QString(300, QChar('x')));
    EXPECT_EQ(text->m_fontName, "Arial");
    EXPECT_EQ(text->m_fontStyle, CKText::Bold | CKText::Underline);
    EXPECT_EQ(text->m_fontSize, 13.5f);
    EXPECT_EQ(text->m_hAlign, CKText::Far);
    EXPECT_EQ(text->m_vAlign, CKText::Near);
    EXPECT_EQ(text->m_textColor, 0xFF00FF00u);
    EXPECT_FALSE(text->m_autoSize);
    EXPECT_NE(Nth<CKGroup>(doc, 4), nullptr);

    auto* place = Nth<CKPosition>(doc, 5);
    auto* transition = Nth<CKTransition>(doc, 6);
    auto* arc = Nth<CKConnector>(doc, 7);
    ASSERT_TRUE(place && transition && arc);
    EXPECT_EQ(place->m_name, "Lager");
    EXPECT_EQ(place->m_center, Point(100, 120));
    EXPECT_EQ(place->m_size, 30);
    EXPECT_EQ(int(place->m_tokens), 3);
    EXPECT_EQ(place->m_capacity, 9);
    EXPECT_EQ(place->m_initialTokens, 2);
    EXPECT_EQ(int(place->m_counter), 4);
    EXPECT_EQ(transition->m_name, QString::fromUtf16(u"T\u00e9"));
    EXPECT_EQ(transition->m_timingKind, 3);
    EXPECT_EQ(int(transition->m_remaining), 17);
    EXPECT_EQ(transition->m_firstParam, 5);
    EXPECT_EQ(transition->m_secondParam, 50);
    EXPECT_EQ(int(transition->m_counter), 6);
    // The saved transition had this flag set; a loaded one starts with it cleared.
    EXPECT_FALSE(bool(transition->m_enabled));

    // Arcs keep vertices, kind, weight and ends, but not their name.
    EXPECT_TRUE(arc->m_name.isEmpty());
    EXPECT_EQ(arc->m_points, (PointList{Point(110, 120), Point(200, 60), Point(290, -20)}));
    EXPECT_EQ(arc->m_kind, CKConnector::Inhibitor);
    EXPECT_EQ(arc->m_weight, 7);
    // The ends must point at the objects of the loaded document, found again through the stored
    // identifiers.
    EXPECT_EQ(arc->m_source, place);
    EXPECT_EQ(arc->m_target, transition);
    // Place and transition are the sixth and seventh objects, so the arc refers to 6 and 7.
    EXPECT_EQ(arc->m_sourceId, 6);
    EXPECT_EQ(arc->m_targetId, 7);
    // A place's record holds no arc list. Loading rebuilds the lists from the ends of the arcs,
    // and comparing the whole vector also catches an arc entered twice.
    EXPECT_EQ(place->m_outputArcs, std::vector<CKConnector*>{arc});
    EXPECT_EQ(transition->m_inputArcs, std::vector<CKConnector*>{arc});

    auto* name = Nth<CKLabel>(doc, 8);
    auto* spare = Nth<CKLabel>(doc, 9);
    auto* weight = Nth<CKLabel>(doc, 10);
    ASSERT_TRUE(name && spare && weight);
    EXPECT_EQ(name->m_owner, place);
    EXPECT_TRUE(name->m_visible);
    EXPECT_FALSE(spare->m_visible);
    EXPECT_EQ(place->m_labels[0], name);
    // A hidden label still fills its owner's slot, so that it can be found when it is shown.
    EXPECT_EQ(place->m_labels[1], spare);
    EXPECT_EQ(weight->m_owner, arc);
    // The arc is the eighth object; its label refers to it by that number.
    EXPECT_EQ(weight->m_ownerId, 8);
    EXPECT_EQ(arc->m_labels[1], weight);

    EXPECT_EQ(doc.Settings().sheetWidth, 2000);
    EXPECT_EQ(doc.Settings().sheetHeight, 900);
    EXPECT_EQ(doc.Settings().gridSpacing, 25);
    EXPECT_FALSE(doc.Settings().showGrid);
    EXPECT_FALSE(doc.Settings().alignToGrid);
    EXPECT_FALSE(doc.Settings().showLabels);
    EXPECT_EQ(doc.Settings().paperColor, 0xFFABCDEFu);
    EXPECT_EQ(doc.Settings().placeCounter, 11);
    EXPECT_EQ(doc.Settings().transitionCounter, 12);
    EXPECT_EQ(doc.Settings().arcCounter, 13);
    const CKSimulation& s = doc.Simulation();
    EXPECT_EQ(int(s.Period()), 250);
    EXPECT_EQ(int(s.Time()), 4000);
    EXPECT_EQ(int(s.Settings().sampleTime), 3);
    EXPECT_EQ(int(s.Settings().timeLimit), 9000);
    EXPECT_EQ(int(s.Settings().stepLimit), 77);
    EXPECT_EQ(int(s.StepCount()), 12);
}

TEST(FileFormat, UnresolvedReferencesStayUnattached)
{
    // A place (id 5), an arc whose target 99 does not exist and a label of owner 42.
    FileBytes f;
    // The opening count, the number 2 and then the object count, the same start as in the empty
    // net.
    f.Count(0xFFFFFFFF).Count(2).Count(3);
    f.NewClass("CKPosition", 2).Int(5).Int(10).Int(10).Int(25).Bytes(Hex("fffeff00")).Int(0).Int(1).Int(0).Int(0);
    // The target identifier 99 stands before the source identifier 5 in an arc's record. Only 5
    // belongs to an object in this file.
    f.NewClass("CKConnector", 2).Int(9).Count(2).Int(0).Int(0).Int(50).Int(0).Int(99).Int(5).Int(0).Int(1);
    f.NewClass("CKLabel", 2).Int(0).Int(0).Int(10).Int(10).Int(42).Int(0).Byte(1);
    f.Bytes(kClearedTail);

    CTessellorDoc doc;
    LoadOrFail(doc, f.Data());
    auto* place = Nth<CKPosition>(doc, 0);
    auto* arc = Nth<CKConnector>(doc, 1);
    auto* label = Nth<CKLabel>(doc, 2);
    ASSERT_TRUE(place && arc && label);
    EXPECT_EQ(arc->m_source, place);
    EXPECT_EQ(arc->m_sourceId, 1); // renumbered with its member
    EXPECT_EQ(arc->m_target, nullptr);
    // The dead number 99 is replaced rather than kept. Otherwise it could match an unrelated
    // object that gets the identifier 99 later.
    EXPECT_EQ(arc->m_targetId, CKConnector::LooseEndId);
    EXPECT_EQ(label->m_owner, nullptr);
    // An object with a broken reference stays in the net; the link is dropped, not the object.
    EXPECT_EQ(doc.GetObjectList().size(), 3u);
}

TEST(FileFormat, ALooseEndStaysLooseThroughSaveAndReload)
{
    CTessellorDoc doc;
    LoadOrFail(doc, LooseArcNet());
    // The first round checks the net as first loaded, the second what came back from a save. The
    // objects are fetched anew in both, because loading into the same document replaces them.
    for (int round = 0; round < 2; ++round) {
        auto* transition = Nth<CKTransition>(doc, 0);
        auto* place = Nth<CKPosition>(doc, 1);
        auto* in = Nth<CKConnector>(doc, 2);
        auto* loose = Nth<CKConnector>(doc, 3);
        ASSERT_TRUE(transition && place && in && loose);
        EXPECT_EQ(place->GetID(), 2) << round;
        EXPECT_EQ(in->m_source, place) << round;
        EXPECT_EQ(in->m_target, transition) << round;
        EXPECT_EQ(loose->m_source, transition) << round;
        EXPECT_EQ(loose->m_target, nullptr) << round;
        // If the loose end were resolved to the place by mistake, the arc would turn up here as an
        // input.
        EXPECT_TRUE(place->m_inputArcs.empty()) << round;
        const QByteArray saved = doc.SaveToBytes();
        LoadOrFail(doc, saved);
    }

    // A member deleted in the session leaves the same loose end in the file.
    auto* place = Nth<CKPosition>(doc, 1);
    auto* in = Nth<CKConnector>(doc, 2);
    // The place goes but its arc stays. The list is then transition, incoming arc and loose arc,
    // so the incoming arc moves from index 2 to index 1, where it is looked up after the reload.
    doc.DeleteObjects({place});
    LoadOrFail(doc, doc.SaveToBytes());
    in = Nth<CKConnector>(doc, 1);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->m_source, nullptr);
    EXPECT_EQ(in->m_sourceId, CKConnector::LooseEndId);
}

TEST(FileFormat, ALabelOutsideItsOwnersSlotsKeepsItsOwnerThroughSaveAndReload)
{
    // A label of index 2 (no slot of its owner's) before its place of stored id 5: renumbered,
    // the place becomes object 2 without the label being told.
    FileBytes f;
    f.Count(0xFFFFFFFF).Count(2).Count(2);
    // The label comes before the object it refers to, so its owner can be found only after the
    // later record has been read.
    f.NewClass("CKLabel", 2).Int(0).Int(0).Int(10).Int(10).Int(5).Int(2).Byte(1);
    f.NewClass("CKPosition", 2).Int(5).Int(10).Int(10).Int(25).String("P").Int(0).Int(1).Int(0).Int(0);
    CTessellorDoc doc;
    LoadOrFail(doc, f.Data() + kClearedTail);
    // The second round is the critical one: a save that wrote the old owner number 5 would lose
    // the link, since the place now has the identifier 2.
    for (int round = 0; round < 2; ++round) {
        auto* label = Nth<CKLabel>(doc, 0);
        auto* place = Nth<CKPosition>(doc, 1);
        ASSERT_TRUE(label && place);
        EXPECT_EQ(label->m_owner, place) << round;
        LoadOrFail(doc, doc.SaveToBytes());
    }
}

// A tool that could not measure text wrote empty label sizes; such labels are measured on load,
// and a stored size is kept.
TEST(FileFormat, EmptyLabelSizesAreMeasuredOnLoad)
{
    FileBytes f;
    f.Count(0xFFFFFFFF).Count(2).Count(3);
    f.NewClass("CKPosition", 2).Int(5).Int(100).Int(100).Int(25).String("Buffer").Int(0).Int(1).Int(0).Int(0);
    // Width and height are 0 here, the case that has to be measured from the name "Buffer".
    f.NewClass("CKLabel", 2).Int(75).Int(75).Int(0).Int(0).Int(5).Int(0).Byte(1);
    // Classes and objects share one numbering: class CKPosition is 1, the place 2, class CKLabel 3
    // and the first label 4. The second label therefore refers to class 3.
    f.ClassTag(3).Int(75).Int(130).Int(10).Int(10).Int(5).Int(1).Byte(0);
    CTessellorDoc doc;
    LoadOrFail(doc, f.Data() + kClearedTail);
    auto* name = Nth<CKLabel>(doc, 1);
    auto* other = Nth<CKLabel>(doc, 2);
    ASSERT_TRUE(name && other);
    EXPECT_EQ(name->m_rect.x, 75);
    EXPECT_EQ(name->m_rect.y, 75);
    EXPECT_GT(name->m_rect.width, 0);
    EXPECT_GT(name->m_rect.height, 0);
    // The point lies one unit inside the corner (75, 75), so the hit test must already work with
    // the measured size.
    EXPECT_TRUE(name->HitTest(Point(76, 76)));
    EXPECT_EQ(other->m_rect, Rect(75, 130, 10, 10));
}

// A damaged file may leave the default-name counters at the end of the int range; naming more
// objects then repeats the last number instead of overflowing into negative names.
TEST(FileFormat, NameCountersAtTheEndOfTheRangeStayThere)
{
    // Keeps the first 51 bytes of the cleared tail and ends it with three counters of 0x7FFFFFFF,
    // low byte first, which is 2147483647.
    const QByteArray settings = kClearedTail.left(28 + 23) + Hex("ffffff7f" "ffffff7f" "ffffff7f");
    CTessellorDoc doc;
    LoadOrFail(doc, Hex("ffffffffffff" "0200" "0000") + settings);
    // The extreme value is accepted as it stands; without it the naming below would not start at
    // the limit.
    ASSERT_EQ(doc.Settings().placeCounter, INT_MAX);

    CKPosition place;
    CKTransition transition;
    CKConnector arc;
    // The place is listed twice, so its counter is used once more after it has already served at
    // the limit. Plain counting on from 2147483647 would overflow a signed int, which C++ leaves
    // undefined.
    doc.RenameNetObjects({&place, &transition, &arc, &place});
    EXPECT_EQ(place.m_name, "P2147483647");
    EXPECT_EQ(transition.m_name, "T2147483647");
    EXPECT_EQ(arc.m_name, "A2147483647");
    EXPECT_EQ(doc.Settings().placeCounter, INT_MAX);
}

TEST(FileFormat, FilesOfOtherVersionsKindsAndImpossibleCountsAreRefusedInOneLine)
{
    for (const HostileFile& file : HostileNetFiles()) {
        CTessellorDoc doc;
        doc.OnNewDocument();
        // Gives the document something to lose, so that the empty list below proves the failed
        // load cleared it.
        doc.AddObjects({new CKPosition});
        EXPECT_FALSE(doc.LoadFromBytes(file.bytes)) << file.what;
        EXPECT_EQ(doc.LastError(), file.message) << file.what;
        EXPECT_TRUE(doc.GetObjectList().empty()) << file.what;
    }
}

TEST(FileFormat, OnlyRegularFilesUpToTheLimitAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.tlr"));
    // Opening a pipe for reading normally blocks until a writer appears. The kind of file must
    // therefore be checked first, or this case would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Far beyond the limit, yet it takes no room: only its length is ever looked at.
    const QString huge = dir.filePath(QStringLiteral("huge.tlr"));
    QFile hugeFile(huge);
    // One byte over the limit is the smallest length that has to be refused.
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly) && hugeFile.resize(CDocument::MaxFileBytes + 1));
    hugeFile.close();

    const QString notRegular = QStringLiteral("not a regular file");
    // Pairs a path with the exact message expected for it. A directory, a pipe and a device share
    // one message; the oversized regular file has its own.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir.path(), notRegular},
        {fifo, notRegular},
        {QStringLiteral("/dev/zero"), notRegular},
        {huge, QStringLiteral("larger than 1 GiB, more than a net file can hold")},
    };
    for (const auto& c : cases) {
        // Skips a path that this system does not have, such as the device file, since it would
        // fail for another reason.
        if (!QFileInfo::exists(c.path))
            continue;
        CTessellorDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(c.path)) << c.path.toStdString();
        EXPECT_EQ(doc.LastError(), c.message) << c.path.toStdString();
        // A refused file must not become the document's own path.
        EXPECT_TRUE(doc.GetPathName().isEmpty());
    }
}

TEST(FileFormat, DamagedFilesFailAndLeaveAnEmptyDocument)
{
    // A complete place record: a 16-byte class tag (0a00 is the length 10 of the name), identifier
    // 5, centre (10, 10), size 25, an empty name and four more integers. Cut to 20 bytes, it ends
    // right after the identifier.
    const QByteArray place = Hex("ffff02000a00") + "CKPosition" + Hex("05000000" "0a000000" "0a000000" "19000000"
                                                                     "fffeff00" "00000000" "01000000" "00000000"
                                                                     "00000000");
    // The start of a current file up to the object count, which the cases add themselves.
    const QByteArray head = Hex("ffffffffffff" "0200");
    // Damage at different depths of the format. The class name length 4000 is 64, one more than
    // allowed. In the twice stored object, 0200 refers back to entry 2, the place itself, because
    // its class took entry 1. The cut legacy trailer has a count of 0 and then two of the four
    // bytes of the sheet width 1000.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"no simulation block", head + Hex("0100") + place},
        {"truncated record", head + Hex("0100") + place.left(20)},
        {"unknown class", head + Hex("0100" "ffff02000500") + "CKFoo"},
        {"class name over 63", head + Hex("0100" "ffff02004000") + QByteArray(64, 'C')},
        {"group with another schema", head + Hex("0100" "ffff02000700") + "CKGroup" + kClearedTail},
        {"huge object count", head + Hex("ffffffffffff") + kClearedTail},
        {"null record", head + Hex("0100" "0000") + kClearedTail},
        {"object stored twice", head + Hex("0200") + place + Hex("0200") + kClearedTail},
        {"legacy trailer cut in the sheet size", Hex("0000" "e803")},
        {"huge legacy count", Hex("feff") + place},
    };
    for (const auto& c : cases) {
        CTessellorDoc doc;
        doc.OnNewDocument();
        doc.AddObjects({new CKPosition});
        CKDocumentSettings settings = doc.Settings();
        // Differs from the default width of 1000, so a setting left over from before the load
        // would be noticed.
        settings.sheetWidth = 3000;
        doc.SetSettings(settings);
        EXPECT_FALSE(doc.LoadFromBytes(c.bytes)) << c.what;
        EXPECT_FALSE(doc.LastError().isEmpty()) << c.what;
        EXPECT_TRUE(doc.GetObjectList().empty()) << c.what;
        // The lookup of list positions has to be emptied together with the list, or it would still
        // refer to the removed objects.
        EXPECT_TRUE(doc.PositionCount() == 0) << c.what;
        EXPECT_EQ(doc.Settings().sheetWidth, 1000) << c.what;
        // Numbering starts over as well; the next object added gets no number based on the failed
        // load.
        EXPECT_EQ(doc.Settings().nextId, 0) << c.what;
    }
}

TEST(FileFormat, OpeningAMissingFileFails)
{
    CTessellorDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(QStringLiteral("/nonexistent/net.tlr")));
    EXPECT_FALSE(doc.LastError().isEmpty());
    EXPECT_TRUE(doc.GetObjectList().empty());
}

TEST(FileFormat, SaveWritesTheFileAndOpenReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.tlr"));
    FullNet net;
    ASSERT_TRUE(net.doc.OnSaveDocument(path)) << net.doc.LastError().toStdString();
    EXPECT_FALSE(net.doc.IsModified());
    EXPECT_EQ(net.doc.GetTitle(), "net.tlr");
    // Serialising again after the save must match the file, so saving may not change what the
    // document would write.
    EXPECT_EQ(ReadFile(path), net.doc.SaveToBytes());
    CTessellorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetObjectList().size(), 11u);
}

TEST(FileFormat, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.tlr"));
    const QByteArray old = "previous contents";
    ASSERT_TRUE(WriteFile(path, old));
    FullNet net;
    DrawObjectList many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(new CKRect(Point(i, i), CKRect::Rectangle));
    // A rectangle takes about 47 bytes (2 for the class reference, 45 of data), so a thousand of
    // them make some 47000 bytes, far beyond the limit of 4096 set below.
    net.doc.AddObjects(many);

    // A file size limit makes the write fail part-way, even for a privileged user.
    bool saved_ok = true;
    {
        FileSizeLimit limit(4096);
        // Without a working limit the save would succeed and the test would prove nothing.
        ASSERT_TRUE(limit.IsActive());
        saved_ok = net.doc.OnSaveDocument(path);
    }

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(net.doc.LastError().isEmpty());
    // The changes are still unsaved, so the document has to keep its modified mark.
    EXPECT_TRUE(net.doc.IsModified());
    EXPECT_EQ(ReadFile(path), old);
    // The directory holds the old file alone: a partly written file must not be left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("net.tlr")});

    // The superuser is not held back by permission bits, so this part would fail for that account.
    if (geteuid() != 0) {
        // An unwritable directory: nothing can be created next to the old file.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(net.doc.OnSaveDocument(path));
        // Restores write access so that the temporary directory can be removed. The check before
        // it is an EXPECT, which carries on after a failure; an ASSERT there would leave the
        // directory locked.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(ReadFile(path), old);
    }
}
