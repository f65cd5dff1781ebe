// The archive's byte encodings: counts, strings, object records and class tags, and its refusal
// of damaged data.
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stored class that records the schema it was loaded with.
class ArchiveItem : public CObject {
    // The macros here and below the class supply the run-time class data that RUNTIME_CLASS, the
    // registry and the archive work with.
    TL_DECLARE_CLASS(ArchiveItem)
public:
    // Storing and loading must handle the same fields in the same order, since the record carries
    // no field names. The schema is noted only on loading, so m_schema stays -1 on an object that
    // was never read.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_value;
        } else {
            m_schema = ar.GetObjectSchema();
            ar >> m_value;
        }
    }
    int32_t m_value = 0;
    int m_schema = -1;
};
// The schema number goes into the class record as a 16-bit word, so 2 appears as "0200" in the
// expected bytes. The last argument makes the class versionable: records with another schema are
// still loaded.
TL_IMPLEMENT_SERIAL(ArchiveItem, CObject, 2, true)

// A non-versionable stored class without data.
class ArchiveFixed : public CObject {
    TL_DECLARE_CLASS(ArchiveFixed)
};
// 10002 is 0x2712 and appears as "1227" in the bytes. As the class is not versionable, a record
// with any other schema is refused, which DamagedDataThrows checks with 10001.
TL_IMPLEMENT_SERIAL(ArchiveFixed, CObject, 10002, false)

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading finds a class by the name in the record, so both classes must be registered
        // before a test reads objects.
        ClassRegistry::Add(RUNTIME_CLASS(ArchiveItem));
        ClassRegistry::Add(RUNTIME_CLASS(ArchiveFixed));
    }
};

template <typename T> QByteArray Stored(const T& value)
{
    CArchive ar(CArchive::store);
    ar << value;
    return ar.Data();
}

// Passes ownership of the object to the caller. Use it only for records that create a new object:
// a record that refers back yields a pointer that already has an owner, and wrapping it again
// would delete the object twice.
std::unique_ptr<CObject> ReadOne(CArchive& ar)
{
    return std::unique_ptr<CObject>(ar.ReadObject(RUNTIME_CLASS(CObject)));
}

} // namespace

TEST_F(ArchiveTest, PrimitivesAreLittleEndian)
{
    CArchive ar(CArchive::store);
    ar << int32_t(-2) << uint16_t(0x1234) << true << 1.0f << Point(1, -1) << Rect(1, 2, 3, 4);
    EXPECT_EQ(ar.Data(), Hex("feffffff" "3412" "01" "0000803f" "01000000ffffffff"
                             "01000000020000000300000004000000"));

    CArchive in(CArchive::load, Hex("07" "0000803f"));
    bool b = false;
    float f = 0;
    in >> b >> f;
    EXPECT_TRUE(b); // any non-zero byte reads as true
    EXPECT_EQ(f, 1.0f);
}

TEST_F(ArchiveTest, CountsUseTheEscapeFrom0xFFFF)
{
    // Counts below 0xFFFF take one 16-bit word. From 0xFFFF on, that word is the escape and a
    // 32-bit count follows, so 70000 (0x11170) becomes "ffff" and "70110100". 0xFFFF needs the
    // long form itself, as it would otherwise read as the escape.
    const struct {
        uint32_t count;
        const char* bytes;
    } cases[] = {{0, "0000"},
                 {0xFFFE, "feff"},
                 {0xFFFF, "ffffffff0000"},
                 {70000, "ffff70110100"},
                 {0xFFFFFFFF, "ffffffffffff"}};
    for (const auto& c : cases) {
        CArchive out(CArchive::store);
        out.WriteCount(c.count);
        EXPECT_EQ(out.Data().toHex(), QByteArray(c.bytes)) << c.count;
        CArchive in(CArchive::load, out.Data());
        EXPECT_EQ(in.ReadCount(), c.count);
        EXPECT_EQ(in.Remaining(), 0);
    }
}

TEST_F(ArchiveTest, StringsAreWrittenWideWithTheirLengthForm)
{
    // "fffeff" marks wide characters, and the length comes after it: one byte here, 00 for the
    // empty string and 02 for "P1", followed by two bytes for each character.
    EXPECT_EQ(Stored(QString()).toHex(), "fffeff00");
    EXPECT_EQ(Stored(QStringLiteral("P1")).toHex(), "fffeff0250003100");

    const QByteArray s300 = Stored(QString(300, QChar('x')));
    // 300 does not fit the one-byte length, so ff announces a 16-bit one: 0x012C, stored as
    // "2c01". With the three tag bytes that makes 6 bytes before the 600 bytes of text.
    EXPECT_EQ(s300.left(6), Hex("fffeffff2c01"));
    EXPECT_EQ(s300.size(), 6 + 600);

    const QByteArray s70000 = Stored(QString(70000, QChar('y')));
    // The 16-bit length is escaped in turn: ff, then ffff, then 70000 in 32 bits, which makes 10
    // bytes before the text.
    EXPECT_EQ(s70000.left(10), Hex("fffeffffffff70110100"));

    // The lengths lie on both sides of each change of form: 254 and 255 for the byte, 0xFFFD and
    // 0xFFFE for the word. A 16-bit length of 0xFFFE after ff would give the very bytes of the
    // wide tag.
    for (const QString& text : {QString(), QString(254, 'a'), QString(255, 'b'), QString(0xFFFD, 'c'),
                                QString(0xFFFE, 'd'), QStringLiteral("Stellé €")}) {
        CArchive in(CArchive::load, Stored(text));
        QString back;
        in >> back;
        EXPECT_EQ(back, text);
        EXPECT_EQ(in.Remaining(), 0);
    }
}

TEST_F(ArchiveTest, EightBitStringsAreReadAsWindows1252)
{
    // In the second case 80, e9 and 9f map to the euro sign, é and Ÿ, which Latin-1 would not give
    // for 80 and 9f. Windows-1252 assigns no character to 81, and it comes through as U+0081.
    const struct {
        const char* bytes;
        QString text;
    } cases[] = {
        {"03414243", "ABC"},
        {"0480e99f81", QString::fromUtf16(u"\u20ac\u00e9\u0178\u0081")},
        {"ff0300414243", "ABC"},           // 2-byte length without the wide tag
        {"ffffff03000000414243", "ABC"}, // 4-byte length without the wide tag
    };
    for (const auto& c : cases) {
        CArchive in(CArchive::load, Hex(c.bytes));
        QString text;
        in >> text;
        EXPECT_EQ(text, c.text) << c.bytes;
        EXPECT_EQ(in.Remaining(), 0);
    }
}

TEST_F(ArchiveTest, ObjectRecordsShareOneIndexCounter)
{
    ArchiveItem a, b;
    ArchiveFixed g;
    a.m_value = 7;
    b.m_value = 8;
    CArchive out(CArchive::store);
    out.WriteObject(&a);
    out.WriteObject(&b);
    out.WriteObject(&g);
    // The second write of b must produce only the word 0300. Writing its contents again would give
    // two separate objects on loading.
    out.WriteObject(&b);
    out.WriteObject(nullptr);
    // Class "ArchiveItem" index 1, a 2, tag 0x8001, b 3, class "ArchiveFixed" 4, g 5, b again as
    // a reference to index 3, and the null record.
    EXPECT_EQ(out.Data(), Hex("ffff02000b00") + "ArchiveItem" + Hex("07000000" "0180" "08000000") +
                              Hex("ffff12270c00") + "ArchiveFixed" + Hex("0300" "0000"));

    CArchive in(CArchive::load, out.Data());
    auto a2 = ReadOne(in);
    auto b2 = ReadOne(in);
    auto g2 = ReadOne(in);
    // Kept as a raw pointer because this record refers to the object that b2 already owns.
    CObject* again = in.ReadObject(RUNTIME_CLASS(CObject));
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(CObject)), nullptr);
    ASSERT_TRUE(a2 && b2 && g2);
    EXPECT_EQ(static_cast<ArchiveItem*>(a2.get())->m_value, 7);
    EXPECT_EQ(static_cast<ArchiveItem*>(b2.get())->m_value, 8);
    EXPECT_EQ(static_cast<ArchiveItem*>(b2.get())->m_schema, 2);
    EXPECT_TRUE(g2->IsKindOf(RUNTIME_CLASS(ArchiveFixed)));
    EXPECT_EQ(again, b2.get());
}

TEST_F(ArchiveTest, ClassTagsAboveTheSmallRangeUseTheLongForm)
{
    // Fill the index table with 0x7FFF objects of one class so the next new class gets 0x8001.
    std::vector<ArchiveFixed> many(0x8000);
    // The class ArchiveFixed takes index 1 and the 0x8000 objects take 2 to 0x8001, so ArchiveItem
    // gets 0x8002 and its first object 0x8003.
    CArchive out(CArchive::store);
    for (const ArchiveFixed& g : many)
        out.WriteObject(&g);
    ArchiveItem a, b;
    out.WriteObject(&a);
    out.WriteObject(&b);
    // The last record is the one for b: the word 0x7FFF announces a 32-bit tag, 0x80008002 is the
    // class index with the top bit set, and four zero bytes are its value.
    const QByteArray tail = out.Data().right(6 + 4);
    EXPECT_EQ(tail, Hex("ff7f" "02800080" "00000000"));

    CArchive in(CArchive::load, out.Data());
    // Each object is destroyed as soon as it is checked. That works here because later records
    // refer back to classes only, not to earlier objects.
    for (size_t i = 0; i < many.size() + 2; ++i)
        EXPECT_NE(ReadOne(in), nullptr);
    EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(ArchiveTest, VersionableClassHandsOnOtherSchemas)
{
    // The record claims schema 1 while the class declares 2. Loading goes on, and Serialize sees
    // the stored number, not the declared one.
    CArchive in(CArchive::load, Hex("ffff01000b00") + "ArchiveItem" + Hex("05000000"));
    auto item = ReadOne(in);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<ArchiveItem*>(item.get())->m_schema, 1);
}

TEST_F(ArchiveTest, DamagedDataThrows)
{
    // The first two cases end inside the class name (7 of 11 characters) and inside the value (2
    // of 4 bytes). The next three have a name that is not registered, one of 64 characters and an
    // empty one. 0x2711 is schema 10001, where ArchiveFixed requires 10002.
    const struct {
        QByteArray bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        {Hex("ffff02000b00") + "Archive", CArchiveException::EndOfFile},
        {Hex("ffff02000b00") + "ArchiveItem" + Hex("0700"), CArchiveException::EndOfFile},
        {Hex("ffff02000700") + "Unknown", CArchiveException::BadClass},
        {Hex("ffff02004000") + QByteArray(64, 'A'), CArchiveException::BadClass},
        {Hex("ffff02000000"), CArchiveException::BadClass},
        {Hex("ffff11270c00") + "ArchiveFixed", CArchiveException::BadSchema},
        {Hex("0180"), CArchiveException::BadIndex},       // class tag before any class
        {Hex("0500"), CArchiveException::BadIndex},       // object never read
        {Hex("ff7fffffffff"), CArchiveException::BadIndex}, // huge long-form class tag
        {Hex("ff"), CArchiveException::EndOfFile},
    };
    for (const auto& c : cases) {
        CArchive in(CArchive::load, c.bytes);
        // A try block is used because the cause has to be compared as well as the type. An
        // exception of another type is not caught here and fails the test.
        try {
            ReadOne(in);
            ADD_FAILURE() << "no exception for " << c.bytes.toHex().constData();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.bytes.toHex().constData() << ": " << e.what();
        }
    }
}

TEST_F(ArchiveTest, ClaimedLengthsBeyondTheDataFailAtOnce)
{
    const QByteArray cases[] = {
        Hex("ffffffffffff0102"),         // string of 0xFFFFFFFF 8-bit characters
        Hex("fffeffffffffffffffff00"),   // wide string of 0xFFFFFFFF characters
        Hex("fffeffff2c01" "4100"),      // 300 wide characters, one present
    };
    for (const QByteArray& bytes : cases) {
        CArchive in(CArchive::load, bytes);
        QString text;
        EXPECT_THROW(in >> text, CArchiveException) << bytes.toHex().constData();
    }
    // The count claims 0xFFFFFFFF points, but the eight bytes that follow hold only one.
    CArchive points(CArchive::load, Hex("ffffffffffff" "0100000002000000"));
    EXPECT_THROW(points.ReadPoints(), CArchiveException);
    CArchive skip(CArchive::load, Hex("0102"));
    EXPECT_THROW(skip.Skip(3), CArchiveException);
    EXPECT_THROW(skip.CheckCount(0xFFFFFFFFu, 2), CArchiveException);
    // One item of two bytes needs both bytes of the archive, so this also shows that the refused
    // Skip did not move the read position.
    EXPECT_NO_THROW(skip.CheckCount(1, 2));
}
