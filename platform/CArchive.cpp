/*
 * Turns primitive values, strings and object graphs into bytes and back, always in the same order.
 * Storing appends to m_data, while loading walks m_data with m_pos and checks the bytes left
 * before it moves. Object records share one index sequence: a class record and an object take the
 * next number each, in the order they are met. The writer counts with m_nextIndex, and the reader
 * grows three parallel tables in step, so both sides must assign indices at the same points.
 * Writing or reading an object calls its Serialize, which may come back here for nested objects.
 */
#include "platform/CArchive.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <string>

namespace {

// The 16-bit tag that opens an object record: 0 is null, 1..0x7FFE refers to an object already
// stored, 0x8001..0xFFFE to a class already stored (index plus 0x8000), and 0xFFFF introduces a
// new class. 0x7FFF says that a 32-bit value with the index follows, its top bit marking a class.
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kWideStringTag = 0xFFFE;
constexpr qsizetype kMaxClassName = 63;
// The reader's index table never needs more entries than this; a larger index is damage.
constexpr uint32_t kMaxIndex = 0x3FFFFFFE;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes map to the
// control character of the same value, as the Windows conversion does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Marked noreturn, so that a function such as ReadStringLength may end in a call to it without
// returning a value.
[[noreturn]] void Fail(CArchiveException::Cause cause, const std::string& message)
{
    throw CArchiveException(cause, message);
}

} // namespace

QString CArchive::DecodeAnsi(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Each byte gives exactly one character. 0x80 becomes 0x20AC through the table, while 0xE9
        // lies outside the table's range and keeps its value.
        out[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(kCp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

CArchive::CArchive(Mode mode, QByteArray bytes) : m_mode(mode), m_data(std::move(bytes))
{
    // Bytes passed to a storing archive are dropped, so Data() holds only what was written.
    if (m_mode == store)
        m_data.clear();
    // Index 0 stands for the null object in both directions.
    m_loadedClasses.push_back(nullptr);
    // The three tables always have the same length, and the index of the next record is that
    // length. The first real record therefore gets 1, which matches the start value of
    // m_nextIndex.
    m_loadedObjects.push_back(nullptr);
    m_loadedSchemas.push_back(-1);
}

qsizetype CArchive::Remaining() const
{
    // A storing archive has nothing to read, so any attempt to take a value from it ends in the
    // end-of-file error.
    return m_mode == load ? m_data.size() - m_pos : 0;
}

void CArchive::Need(qsizetype bytes) const
{
    // Comparing with what is left, not adding to m_pos, keeps a huge length from overflowing the
    // test. Negative lengths are refused too.
    if (bytes < 0 || bytes > Remaining())
        Fail(CArchiveException::EndOfFile, "unexpected end of file");
}

template <typename T> void CArchive::Put(T v)
{
    // The file is little-endian whatever the machine.
    char bytes[sizeof(T)];
    qToLittleEndian(v, bytes);
    m_data.append(bytes, sizeof bytes);
}

template <typename T> T CArchive::Take()
{
    // The check comes first, so a failed read leaves m_pos where it was.
    Need(sizeof(T));
    const T v = qFromLittleEndian<T>(m_data.constData() + m_pos);
    m_pos += sizeof(T);
    return v;
}

CArchive& CArchive::operator<<(int32_t v) { Put(static_cast<uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { Put(v); return *this; }
CArchive& CArchive::operator<<(int16_t v) { Put(static_cast<uint16_t>(v)); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { Put(v); return *this; }
CArchive& CArchive::operator<<(uint8_t v) { Put(v); return *this; }
CArchive& CArchive::operator<<(bool v) { Put(static_cast<uint8_t>(v ? 1 : 0)); return *this; }
// The bit pattern is stored, so a float comes back exactly as it was.
CArchive& CArchive::operator<<(float v) { Put(std::bit_cast<uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(Point v) { return *this << int32_t(v.x()) << int32_t(v.y()); }

CArchive& CArchive::operator<<(const Rect& v)
{
    return *this << int32_t(v.x) << int32_t(v.y) << int32_t(v.width) << int32_t(v.height);
}

CArchive& CArchive::operator<<(const QString& v)
{
    // Always the wide form: tag byte 0xFF and 0xFFFE, then the length in characters.
    Put(uint8_t(0xFF));
    Put(kWideStringTag);
    const auto length = static_cast<uint32_t>(v.size());
    // Lengths below 0xFF take one byte, and the larger forms begin with 0xFF. A length of 0xFFFE
    // already needs the 32-bit form, because that word is the wide tag. A string of 300 characters
    // starts with the bytes FF FE FF, then FF 2C 01.
    if (length < 0xFF) {
        Put(uint8_t(length));
    } else if (length < 0xFFFE) {
        Put(uint8_t(0xFF));
        Put(uint16_t(length));
    } else {
        Put(uint8_t(0xFF));
        Put(uint16_t(0xFFFF));
        Put(length);
    }
    for (const QChar c : v)
        Put(uint16_t(c.unicode()));
    return *this;
}

CArchive& CArchive::operator>>(int32_t& v) { v = static_cast<int32_t>(Take<uint32_t>()); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = Take<uint32_t>(); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = static_cast<int16_t>(Take<uint16_t>()); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = Take<uint16_t>(); return *this; }
CArchive& CArchive::operator>>(uint8_t& v) { v = Take<uint8_t>(); return *this; }
CArchive& CArchive::operator>>(bool& v) { v = Take<uint8_t>() != 0; return *this; }
CArchive& CArchive::operator>>(float& v) { v = std::bit_cast<float>(Take<uint32_t>()); return *this; }

CArchive& CArchive::operator>>(Point& v)
{
    // Asking for both coordinates at once means that a cut-off point throws before anything is
    // consumed. They are read in separate statements because the evaluation order of function
    // arguments is not fixed.
    Need(8);
    const int32_t x = static_cast<int32_t>(Take<uint32_t>());
    const int32_t y = static_cast<int32_t>(Take<uint32_t>());
    v = Point(x, y);
    return *this;
}

CArchive& CArchive::operator>>(Rect& v)
{
    Need(16);
    int32_t x, y, w, h;
    *this >> x >> y >> w >> h;
    v = Rect(x, y, w, h);
    return *this;
}

uint32_t CArchive::ReadStringLength(uint8_t first)
{
    if (first < 0xFF)
        return first;
    const uint16_t word = Take<uint16_t>();
    if (word < 0xFFFE)
        return word;
    if (word == 0xFFFF)
        return Take<uint32_t>();
    // Reached only with the word 0xFFFE, that is, when a second wide tag stands where the length
    // belongs.
    Fail(CArchiveException::Generic, "malformed string length");
}

CArchive& CArchive::operator>>(QString& v)
{
    bool wide = false;
    uint8_t first = Take<uint8_t>();
    if (first == 0xFF) {
        // 0xFF 0xFFFE is the wide tag; anything else after 0xFF is an 8-bit length form.
        const qsizetype mark = m_pos;
        if (Take<uint16_t>() == kWideStringTag) {
            wide = true;
            first = Take<uint8_t>();
        } else {
            // The word was part of the length, so the position goes back and ReadStringLength
            // reads it again. first is still 0xFF, which sends it to the 16-bit form.
            m_pos = mark;
        }
    }
    const uint32_t length = ReadStringLength(first);
    if (wide) {
        // Two bytes per character, checked before the text is allocated, so a damaged length
        // throws without reserving memory for it.
        Need(qsizetype(length) * 2);
        QString text(qsizetype(length), Qt::Uninitialized);
        for (uint32_t i = 0; i < length; ++i)
            text[i] = QChar(Take<uint16_t>());
        v = std::move(text);
    } else {
        v = DecodeAnsi(ReadBytes(length));
    }
    return *this;
}

void CArchive::Skip(qsizetype bytes)
{
    Need(bytes);
    m_pos += bytes;
}

QByteArray CArchive::ReadBytes(qsizetype n)
{
    Need(n);
    QByteArray bytes = m_data.mid(m_pos, n);
    m_pos += n;
    return bytes;
}

void CArchive::WriteBytes(const QByteArray& bytes)
{
    m_data.append(bytes);
}

void CArchive::CheckCount(uint64_t count, qsizetype bytesEach)
{
    const uint64_t remaining = uint64_t(Remaining());
    // Dividing avoids the overflow that count times bytesEach could cause. With 20 bytes left and
    // 8 per element, 20 / 8 gives 2, so a count of 3 throws.
    if (bytesEach > 0 && count > remaining / uint64_t(bytesEach))
        Fail(CArchiveException::EndOfFile, "unexpected end of file (count " + std::to_string(count) +
                                               " exceeds the remaining data)");
}

void CArchive::WriteCount(uint32_t count)
{
    // 0xFFFF is the escape, so a count of exactly 65535 also takes the long form of six bytes.
    if (count < 0xFFFF) {
        Put(uint16_t(count));
    } else {
        Put(uint16_t(0xFFFF));
        Put(count);
    }
}

uint32_t CArchive::ReadCount()
{
    const uint16_t word = Take<uint16_t>();
    return word == 0xFFFF ? Take<uint32_t>() : word;
}

void CArchive::WritePoints(const std::vector<Point>& points)
{
    WriteCount(static_cast<uint32_t>(points.size()));
    for (const Point& p : points)
        *this << p;
}

std::vector<Point> CArchive::ReadPoints()
{
    const uint32_t count = ReadCount();
    // A point takes 8 bytes, so with 100 bytes left at most 12 points pass, and the vector is
    // sized only after that.
    CheckCount(count, 8);
    std::vector<Point> points(count);
    for (Point& p : points)
        *this >> p;
    return points;
}

void CArchive::WriteIndexTag(uint32_t index, bool isClass)
{
    // Index 0x7FFF must take the long form: as a short tag it would read as the escape, and with
    // the class bit as a new class.
    if (index < kBigObjectTag) {
        Put(uint16_t((isClass ? kClassTag : 0) | index));
    } else {
        Put(kBigObjectTag);
        Put((isClass ? kBigClassTag : 0) | index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls)
{
    if (const auto it = m_storedClasses.find(cls); it != m_storedClasses.end()) {
        WriteIndexTag(it->second, true);
        return;
    }
    const std::string_view name = cls->m_className;
    Put(kNewClassTag);
    Put(uint16_t(cls->m_schema));
    Put(uint16_t(name.size()));
    m_data.append(name.data(), qsizetype(name.size()));
    // The class takes its index before its object does. For the first object stored the class gets
    // 1 and the object 2; a second object of that class is written with tag 0x8001 and gets 3.
    m_storedClasses.emplace(cls, m_nextIndex++);
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        Put(kNullTag);
        return;
    }
    // Objects are recognised by address, so they have to stay alive until storing is finished.
    if (const auto it = m_storedObjects.find(object); it != m_storedObjects.end()) {
        WriteIndexTag(it->second, false);
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // Registered before Serialize runs, so an object that is reached again from its own members is
    // written as a reference and the recursion ends.
    m_storedObjects.emplace(object, m_nextIndex++);
    // Serialize is shared by storing and loading, hence not const.
    const_cast<CObject*>(object)->Serialize(*this);
}

uint32_t CArchive::ReadTag(bool& isClass, bool& isNewClass)
{
    const uint16_t tag = Take<uint16_t>();
    // 0xFFFF also has the class bit set, so isClass comes out true as well; the caller has to test
    // isNewClass first, and the returned index means nothing then.
    isNewClass = tag == kNewClassTag;
    if (tag == kBigObjectTag) {
        const uint32_t big = Take<uint32_t>();
        isClass = (big & kBigClassTag) != 0;
        return big & ~kBigClassTag;
    }
    isClass = (tag & kClassTag) != 0;
    return tag & ~kClassTag;
}

const CRuntimeClass* CArchive::ReadNewClass()
{
    const uint16_t schema = Take<uint16_t>();
    const uint16_t length = Take<uint16_t>();
    if (length > kMaxClassName)
        Fail(CArchiveException::BadClass, "class name of " + std::to_string(length) + " characters is too long");
    const QByteArray name = ReadBytes(length);
    const CRuntimeClass* cls = ClassRegistry::Find(std::string_view(name.constData(), size_t(name.size())));
    if (!cls || !cls->IsSerializable())
        Fail(CArchiveException::BadClass, "unknown class \"" + name.toStdString() + "\"");
    if (!cls->ReadsSchema(schema)) {
        // A greater number than the class's own can only come from a later program.
        const std::string record = "schema " + std::to_string(schema) + " of class " + name.toStdString();
        Fail(CArchiveException::BadSchema, schema > cls->m_schema
                                               ? std::string(NewerVersionText) + " (" + record + ")"
                                               : "unknown " + record);
    }
    if (m_loadedClasses.size() > kMaxIndex)
        Fail(CArchiveException::BadIndex, "too many objects");
    // The class slot holds no object, so a later object reference to this index is refused as a
    // bad index.
    m_loadedClasses.push_back(cls);
    m_loadedObjects.push_back(nullptr);
    m_loadedSchemas.push_back(schema);
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    bool isClass = false;
    bool isNewClass = false;
    const uint32_t index = ReadTag(isClass, isNewClass);
    int schema = -1;
    const CRuntimeClass* cls = nullptr;
    if (isNewClass) {
        cls = ReadNewClass();
        schema = m_loadedSchemas.back();
    } else if (isClass) {
        // Object slots hold null in the class table, so an index that names an object fails here.
        if (index == 0 || index >= m_loadedClasses.size() || !m_loadedClasses[index])
            Fail(CArchiveException::BadIndex, "bad class reference " + std::to_string(index));
        cls = m_loadedClasses[index];
        schema = m_loadedSchemas[index];
    } else {
        if (index == 0)
            return nullptr;
        if (index >= m_loadedObjects.size() || !m_loadedObjects[index])
            Fail(CArchiveException::BadIndex, "bad object reference " + std::to_string(index));
        // Gives back the same pointer as the earlier read. It may be an object whose own Serialize
        // is still running, with members not yet loaded.
        CObject* seen = m_loadedObjects[index];
        if (expected && !seen->IsKindOf(expected))
            Fail(CArchiveException::BadClass, "object reference of the wrong class");
        return seen;
    }
    // Tested before the object is created, so nothing has to be freed when the class is wrong.
    if (expected && !cls->IsDerivedFrom(expected))
        Fail(CArchiveException::BadClass, std::string("unexpected class ") + cls->m_className);
    if (m_loadedClasses.size() > kMaxIndex)
        Fail(CArchiveException::BadIndex, "too many objects");

    CObject* object = cls->CreateObject();
    const size_t slot = m_loadedObjects.size();
    // The slot is filled before Serialize, as the writer does it; nested records then get the same
    // numbers and can refer back to this object.
    m_loadedClasses.push_back(nullptr);
    m_loadedObjects.push_back(object);
    m_loadedSchemas.push_back(-1);
    // Serialize must fetch the schema before it reads nested objects, because loading one
    // overwrites m_schema and leaves it at -1.
    m_schema = schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        // The caller never sees a half-read object, so it is ours to free.
        m_loadedObjects[slot] = nullptr;
        delete object;
        m_schema = -1;
        throw;
    }
    m_schema = -1;
    return object;
}

int CArchive::GetObjectSchema()
{
    // Answered once per object: a base class that needs it too gets it back via SetObjectSchema.
    const int schema = m_schema;
    // A second call gives -1 unless SetObjectSchema has put the number back.
    m_schema = -1;
    return schema;
}

void CArchive::SetObjectSchema(int schema)
{
    m_schema = schema;
}
