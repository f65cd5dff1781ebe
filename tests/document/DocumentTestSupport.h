// Shared pieces of the document tests: a view that records the hints it is sent, a ribbon that
// answers reads from a table and records what is shown on it, and a writer of hand-made file
// bytes.
#pragma once

#include "document/CKRibbonValues.h"
#include "document/CTessellorDoc.h"
#include "platform/CArchive.h"
#include "platform/CView.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <map>
#include <vector>

class SpyView : public CView {
public:
    void OnUpdate(CView*, int hint, CObject* object) override
    {
        m_hints.push_back(hint);
        m_objects.push_back(object);
    }
    std::vector<int> m_hints;
    std::vector<CObject*> m_objects;
};

// Installed for the lifetime of the object.
class FakeRibbon : public CKRibbonValues {
public:
    FakeRibbon() { SetInstance(this); }
    ~FakeRibbon() override { SetInstance(nullptr); }

    bool GetRibbonValue(CKPropertyValue& value) override
    {
        const auto it = m_controls.find(value.m_id);
        if (it == m_controls.end())
            return false;
        value.CopyFrom(it->second);
        return true;
    }
    void SetRibbonValues(const PropertyList& values) override { m_shown.push_back(values); }

    void SetInt(int id, int v) { m_controls[id] = CKPropertyValue(id); m_controls[id].SetInt(v); }
    void SetText(int id, const QString& v) { m_controls[id] = CKPropertyValue(id); m_controls[id].SetText(v); }
    void SetColor(int id, uint32_t v) { m_controls[id] = CKPropertyValue(id); m_controls[id].SetColor(v); }

    std::map<int, CKPropertyValue> m_controls;
    std::vector<PropertyList> m_shown;
};

// Writes the pieces of a file by hand, for layouts the program itself never writes.
class FileBytes {
public:
    FileBytes& Count(uint32_t n) { m_ar.WriteCount(n); return *this; }
    FileBytes& Int(int32_t v) { m_ar << v; return *this; }
    FileBytes& Word(uint16_t v) { m_ar << v; return *this; }
    FileBytes& Byte(uint8_t v) { m_ar << v; return *this; }
    FileBytes& Bytes(const QByteArray& bytes) { m_ar.WriteBytes(bytes); return *this; }
    FileBytes& Zeros(int n) { return Bytes(QByteArray(n, '\0')); }
    // An 8-bit string as the first version wrote it (no wide tag).
    FileBytes& AnsiString(const QByteArray& text)
    {
        m_ar << uint8_t(text.size());
        return Bytes(text);
    }
    FileBytes& NewClass(const QByteArray& name, uint16_t schema)
    {
        m_ar << uint16_t(0xFFFF) << schema << uint16_t(name.size());
        return Bytes(name);
    }
    FileBytes& ClassTag(uint16_t index) { m_ar << uint16_t(0x8000 | index); return *this; }
    const QByteArray& Data() const { return m_ar.Data(); }

private:
    CArchive m_ar{CArchive::store};
};

// Loads bytes into the document and expects success.
inline void LoadOrFail(CTessellorDoc& document, const QByteArray& bytes)
{
    ASSERT_TRUE(document.LoadFromBytes(bytes)) << document.LastError().toStdString();
}
