// Base of every drawable and stored class, with run-time class information.
//
// Each class names itself with a CRuntimeClass record: its class name, its base, and for stored
// classes a factory, the schema number written with its class record and whether it accepts
// the first version's schema number too (versionable). The file reader finds records by class name in
// ClassRegistry, so that it can create objects from the names stored in a file.
#pragma once

#include <string_view>

class CArchive;
class CObject;

// The schema number the program's first version wrote with the class record of every stored
// class. A versionable class reads its legacy layout from a record with this number.
inline constexpr int kLegacySchema = 1;

struct CRuntimeClass {
    const char* m_className = nullptr;
    const CRuntimeClass* m_baseClass = nullptr;
    CObject* (*m_create)() = nullptr; // null for classes that are never stored
    int m_schema = -1;                // schema number stored with the class record
    bool m_versionable = false;       // also reads records of kLegacySchema

    bool IsSerializable() const { return m_create != nullptr; }
    CObject* CreateObject() const { return m_create ? m_create() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // Whether the class can read a record stored with this schema number: its own, and for a
    // versionable class also the first version's. Any other number comes from a program that
    // wrote a layout this one does not know.
    bool ReadsSchema(int schema) const
    {
        return schema == m_schema || (m_versionable && schema == kLegacySchema);
    }
};

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Class name -> run-time class, for the classes that can be created by name.
class ClassRegistry {
public:
    static void Add(const CRuntimeClass* cls);
    static const CRuntimeClass* Find(std::string_view className);
};

// Declares the run-time class of a class derived from CObject (inside the class body).
#define TL_DECLARE_CLASS(name)                                                                     \
public:                                                                                            \
    static const CRuntimeClass class##name;                                                        \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##name; }                 \
                                                                                                   \
private:

// Defines the run-time class of a class that is never created by name.
#define TL_IMPLEMENT_CLASS(name, base)                                                             \
    const CRuntimeClass name::class##name{#name, &base::class##base, nullptr, -1, false};

// Defines the run-time class of a stored class: the reader creates it by name with the default
// constructor. The class must still be added to ClassRegistry (see RegisterModelClasses).
#define TL_IMPLEMENT_SERIAL(name, base, schema, versionable)                                       \
    const CRuntimeClass name::class##name{                                                         \
        #name, &base::class##base, []() -> CObject* { return new name; }, schema, versionable};

#define RUNTIME_CLASS(name) (&name::class##name)
