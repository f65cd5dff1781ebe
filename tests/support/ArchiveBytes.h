// Archive bytes for the storage tests of every layer: hex literals, the class record that
// introduces a class, and writing and reading back one object.
#pragma once

#include "platform/CArchive.h"
#include "platform/CObject.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

inline QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The record that introduces a class: new-class tag, schema, name length, then the name.
inline QByteArray ClassRecord(const char* className, uint16_t schema)
{
    CArchive ar(CArchive::store);
    ar << uint16_t(0xFFFF) << schema << uint16_t(qstrlen(className));
    return ar.Data() + QByteArray(className);
}

// The object as an archive writes it: class record, then the object's own bytes.
inline QByteArray StoreObject(const CObject& object)
{
    CArchive out(CArchive::store);
    out.WriteObject(&object);
    return out.Data();
}

// Reads one object from the bytes. Null when the object is not a T (it is then deleted); with
// remaining, also tells how many bytes were left unread. Archive errors propagate.
template <typename T> std::unique_ptr<T> ReadObjectAs(const QByteArray& bytes, qsizetype* remaining = nullptr)
{
    CArchive in(CArchive::load, bytes);
    std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CObject)));
    if (remaining)
        *remaining = in.Remaining();
    auto* typed = dynamic_cast<T*>(object.get());
    if (typed)
        object.release();
    return std::unique_ptr<T>(typed);
}
