// Stores objects into, or loads them from, the byte layout of the net files and the clipboard.
//
// Primitive values are little-endian. Counts use the 0xFFFF escape, strings are written with the
// wide-character tag, and object records follow the class-record / class-tag / object-index
// scheme with one index counter per archive. Every read is checked against the bytes that
// remain: running out of data, an unknown class, an over-long class name or a schema number the
// class cannot read throw CArchiveException, which ends loading.
#pragma once

#include "platform/CObject.h"
#include "platform/Geometry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

class QIODevice;

class CArchiveException : public std::exception {
public:
    enum Cause { EndOfFile, BadClass, BadSchema, BadIndex, Generic };
    CArchiveException(Cause cause, std::string message) : m_cause(cause), m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    Cause m_cause;

private:
    std::string m_message;
};

class CArchive {
public:
    enum Mode { store, load };

    // The start of the message that refuses a file or record stored in a layout newer than the
    // ones this program reads.
    static constexpr const char* NewerVersionText = "written by a newer version of Tessellor";

    // Loading reads the given bytes; storing appends to an internal buffer (see Data()).
    explicit CArchive(Mode mode, QByteArray bytes = {});

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    const QByteArray& Data() const { return m_data; }
    // Bytes left to read.
    qsizetype Remaining() const;

    // Primitive values.
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(int16_t v);
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(uint8_t v);
    CArchive& operator<<(bool v);
    CArchive& operator<<(float v);
    CArchive& operator<<(const QString& v);
    CArchive& operator<<(Point v);
    CArchive& operator<<(const Rect& v);

    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(bool& v); // any non-zero byte is true
    CArchive& operator>>(float& v);
    CArchive& operator>>(QString& v);
    CArchive& operator>>(Point& v);
    CArchive& operator>>(Rect& v);

    // Skips bytes that a layout reads and drops.
    void Skip(qsizetype bytes);
    // Reads exactly n raw bytes.
    QByteArray ReadBytes(qsizetype n);
    // Appends raw bytes.
    void WriteBytes(const QByteArray& bytes);
    // Throws an end-of-file error unless count elements of at least bytesEach bytes can remain;
    // callers check a count read from the data before they allocate or loop on it.
    void CheckCount(uint64_t count, qsizetype bytesEach);
    // Decodes 8-bit text written in the Windows-1252 code page of the machines that wrote the
    // oldest files.
    static QString DecodeAnsi(const QByteArray& bytes);

    void WriteCount(uint32_t count);
    uint32_t ReadCount();
    // A count followed by that many points.
    void WritePoints(const std::vector<Point>& points);
    std::vector<Point> ReadPoints();

    // Object records: class reference then the object's own Serialize data.
    void WriteObject(const CObject* object);
    // Reads one record; the object must be of (a class derived from) the expected class.
    // Returns null for a null record. The caller owns the result.
    CObject* ReadObject(const CRuntimeClass* expected);

    // Schema number of the class record of the object being loaded. A class that hands loading on
    // to its base sets it back first (SetObjectSchema) so that the base sees it too.
    int GetObjectSchema();
    void SetObjectSchema(int schema);

    // Names recorded from legacy labels while loading a legacy file (member id -> name); set by
    // the document before loading, null otherwise.
    std::unordered_map<int, QString>* m_oldNames = nullptr;

private:
    void Need(qsizetype bytes) const;
    template <typename T> void Put(T v);
    template <typename T> T Take();
    uint32_t ReadStringLength(uint8_t first);
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadNewClass();
    void WriteIndexTag(uint32_t index, bool isClass);
    uint32_t ReadTag(bool& isClass, bool& isNewClass);

    Mode m_mode;
    QByteArray m_data;
    qsizetype m_pos = 0;
    int m_schema = -1;
    uint32_t m_nextIndex = 1;
    std::unordered_map<const CRuntimeClass*, uint32_t> m_storedClasses;
    std::vector<const CRuntimeClass*> m_loadedClasses; // by index; objects hold null
    std::vector<CObject*> m_loadedObjects;             // by index; class slots hold null
    std::vector<int> m_loadedSchemas;                  // by index: schema of each class record
    std::unordered_map<const CObject*, uint32_t> m_storedObjects;
};
