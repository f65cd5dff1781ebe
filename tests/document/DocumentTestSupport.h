// Shared pieces of the document tests: a view that records the hints it is sent, a ribbon that
// answers reads from a table and records what is shown on it, and a writer of hand-made file
// bytes.
#pragma once

#include "document/CTessellorDoc.h"
#include "model/CKDrawObject.h"
#include "platform/CArchive.h"
#include "platform/CView.h"
#include "support/ArchiveBytes.h"
#include "support/FakeRibbonValues.h"
#include "support/PropertyValues.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <map>
#include <vector>

class SpyView : public CView {
public:
    void OnUpdate(CView*, int hint, CObject* object) override
    {
        m_hints.push_back(hint);
        // The update object lives only during the call.
        if (const auto* update = dynamic_cast<const CKUpdateObject*>(object))
            m_updateRects.push_back(update->m_rect);
    }
    std::vector<int> m_hints;
    std::vector<Rect> m_updateRects;
};

// Installed for the lifetime of the object.
// Writes the pieces of a file by hand, for layouts the program itself never writes.
class FileBytes {
public:
    FileBytes& Count(uint32_t n) { m_ar.WriteCount(n); return *this; }
    FileBytes& Int(int32_t v) { m_ar << v; return *this; }
    FileBytes& Word(uint16_t v) { m_ar << v; return *this; }
    FileBytes& Byte(uint8_t v) { m_ar << v; return *this; }
    FileBytes& Bytes(const QByteArray& bytes) { m_ar.WriteBytes(bytes); return *this; }
    FileBytes& Zeros(int n) { return Bytes(QByteArray(n, '\0')); }
    // A string as the program writes it (wide tag, UTF-16).
    FileBytes& String(const QString& text) { m_ar << text; return *this; }
    // An 8-bit string as the first version wrote it (no wide tag).
    FileBytes& AnsiString(const QByteArray& text)
    {
        m_ar << uint8_t(text.size());
        return Bytes(text);
    }
    FileBytes& NewClass(const QByteArray& name, uint16_t schema)
    {
        return Bytes(ClassRecord(name.constData(), schema));
    }
    FileBytes& ClassTag(uint16_t index) { m_ar << uint16_t(0x8000 | index); return *this; }
    const QByteArray& Data() const { return m_ar.Data(); }

private:
    CArchive m_ar{CArchive::store};
};

// Place 10, transition 20, an arc 10 -> 20, their name labels, a rectangle, a text and a line.
inline QByteArray LegacyNet()
{
    FileBytes f;
    f.Count(8);
    // CKPosition: tokens, capacity, initial, counter; corners; size; id; 4 + 7 + 8 ignored.
    f.NewClass("CKPosition", 1).Int(2).Int(5).Int(1).Int(0).Int(-5).Int(10).Int(0).Int(31).Int(28).Int(10);
    f.Zeros(4 + 7 + 8);
    // CKTransition: size; corners; id; remaining, first, counter, second; 2 ints, 2 bytes;
    // timing kind; 6 + 8 ignored.
    f.NewClass("CKTransition", 1).Int(40).Int(100).Int(0).Int(140).Int(14).Int(20).Int(3).Int(500).Int(4).Int(900);
    f.Zeros(8 + 2).Byte(2).Zeros(6 + 8);
    // CKConnector: 8 ints; id, source, target, weight; 1 int, 2 bytes; kind; 6 + 5 + 8 bytes;
    // vertices.
    f.NewClass("CKConnector", 1).Zeros(32).Int(30).Int(10).Int(20).Int(3).Zeros(4 + 2).Word(2).Zeros(6 + 5 + 8);
    f.Count(2).Int(0).Int(10).Int(100).Int(7);
    // CKLabel: text; corners a, b, c, d; owner; index; shown; 2 bytes.
    f.NewClass("CKLabel", 1).AnsiString("Lager\xe9").Int(30).Int(40).Int(45).Int(100).Int(10).Int(0).Byte(1).Zeros(2);
    f.ClassTag(7).AnsiString("Feuer").Int(0).Int(0).Int(10).Int(10).Int(20).Int(0).Byte(0).Zeros(2);
    // CKRect: corners; fill and line colour; dash, width, shape; 4 bytes; hollow.
    f.NewClass("CKRect", 1).Int(50).Int(60).Int(10).Int(20).Int(0x00332211).Int(0x00665544).Word(2).Word(0).Word(2);
    f.Zeros(4).Byte(1);
    // CKText: corners; colour; height, width, escapement, orientation, weight; 8 bytes; face.
    f.NewClass("CKText", 1).Int(5).Int(100).Int(45).Int(20).Int(0x000000FF).Int(-16).Zeros(12).Int(700);
    f.Byte(1).Byte(1).Byte(0).Zeros(5).Bytes(QByteArray("Arial").leftJustified(32, '\0'));
    f.AnsiString("Hallo");
    // CKLine: x1, y1, x2, y2; dash; width; colour.
    f.NewClass("CKLine", 1).Int(1).Int(2).Int(30).Int(-4).Word(9).Word(3).Int(0x000000FF);
    // Trailer: 20 ints, 10 bytes.
    f.Int(1200).Int(800).Int(0).Int(1000005).Int(7).Int(15).Zeros(12).Int(300).Int(40).Int(2).Int(0x00CCBBAA);
    f.Zeros(7 * 4).Byte(0).Byte(1).Byte(1).Byte(0).Zeros(6);
    return f.Data();
}

// The 28-byte simulation block and the 35 bytes of settings of a cleared document.
inline const QByteArray kClearedTail = Hex("01000000" "e8030000" "00000000" "01000000" "e8030000" "e8030000"
                                           "00000000" "e8030000" "dc050000" "00000000" "0a000000" "010101"
                                           "ffffffff" "00000000" "00000000" "00000000");

// A current-layout file of one place with the given schema number, name and counts.
inline QByteArray OnePlaceNet(uint16_t schema, const QString& name, int tokens, int capacity, int initialTokens)
{
    FileBytes f;
    f.Count(0xFFFFFFFF).Count(2).Count(1);
    f.NewClass("CKPosition", schema).Int(1).Int(10).Int(10).Int(25).String(name);
    f.Int(tokens).Int(capacity).Int(initialTokens).Int(0);
    return f.Data() + kClearedTail;
}

// Files the program refuses to open, each with the whole message that says why.
struct HostileFile {
    const char* what;
    QByteArray bytes;
    QString message;
};

inline std::vector<HostileFile> HostileNetFiles()
{
    const QByteArray marker = Hex("ffffffffffff");
    const QByteArray pnml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n"
                            "<net id=\"n\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"/></pnml>\n";
    const QString pnmlText = QString::fromUtf8(pnml);
    QByteArray pnmlUtf16 = Hex("fffe");
    pnmlUtf16.append(reinterpret_cast<const char*>(pnmlText.utf16()), pnmlText.size() * 2);
    const QString newer = QStringLiteral("written by a newer version of Tessellor");
    return {
        {"file version 0", marker + Hex("0000") + kClearedTail, "unknown file version 0"},
        {"file version 1", marker + Hex("0100") + kClearedTail, "unknown file version 1"},
        {"file version 3", marker + Hex("0300" "0000") + kClearedTail, newer + " (file version 3)"},
        {"newer schema", OnePlaceNet(3, "P1", 0, 1, 0), newer + " (schema 3 of class CKPosition)"},
        {"unknown schema", OnePlaceNet(0, "P1", 0, 1, 0), "unknown schema 0 of class CKPosition"},
        {"negative tokens", OnePlaceNet(2, "P3", -5, 1, 0), "place \"P3\" has -5 tokens, the least allowed is 0"},
        {"negative initial tokens", OnePlaceNet(2, "P3", 0, 1, -2),
         "place \"P3\" has -2 initial tokens, the least allowed is 0"},
        {"capacity 0, no name", OnePlaceNet(2, "", 0, 0, 0),
         "unnamed place (object 1) has capacity 0, the least allowed is 1"},
        {"PNML", pnml, "this is a PNML file: import it first"},
        {"PNML in UTF-16", pnmlUtf16, "this is a PNML file: import it first"},
        {"other XML", "\xEF\xBB\xBF <?xml version=\"1.0\"?><svg/>", "this is an XML file, not a net file"},
    };
}

// T (stored id 7) and P (id 5, one token), an arc P -> T, and an arc from T whose target 2 is
// no object of the file. Renumbered on loading, P becomes object 2: an arc end that kept the
// stored identifier would take P for its member at the next load.
inline QByteArray LooseArcNet()
{
    FileBytes f;
    f.Count(0xFFFFFFFF).Count(2).Count(4);
    f.NewClass("CKTransition", 2).Int(7).Int(200).Int(100).Int(25).String("T").Int(0).Int(0).Int(0).Int(0).Int(0);
    f.NewClass("CKPosition", 2).Int(5).Int(100).Int(100).Int(25).String("P").Int(1).Int(1).Int(1).Int(0);
    // Arcs: id, vertices, target, source, kind, weight.
    f.NewClass("CKConnector", 2).Int(8).Count(2).Int(110).Int(100).Int(190).Int(100).Int(7).Int(5).Int(0).Int(1);
    f.ClassTag(5).Int(9).Count(2).Int(210).Int(100).Int(300).Int(100).Int(2).Int(7).Int(0).Int(1);
    return f.Data() + kClearedTail;
}

// Loads bytes into the document and expects success.
inline void LoadOrFail(CTessellorDoc& document, const QByteArray& bytes)
{
    ASSERT_TRUE(document.LoadFromBytes(bytes)) << document.LastError().toStdString();
}
