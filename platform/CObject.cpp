/*
 * Answers whether one class derives from another by following base links, and maps class names to
 * their records. The map is shared by the whole process and guarded by its own mutex.
 */
#include "platform/CObject.h"

#include <mutex>
#include <string>
#include <unordered_map>

const CRuntimeClass CObject::classCObject{"CObject", nullptr, nullptr, -1, false};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_baseClass)
        if (cls == base)
            return true;
    return false;
}

void CObject::Serialize(CArchive&) {}

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, const CRuntimeClass*> byName;
};

Registry& TheRegistry()
{
    // Built on first use, so Add works even during static initialization.
    static Registry registry;
    return registry;
}

} // namespace

void ClassRegistry::Add(const CRuntimeClass* cls)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A repeated name replaces the earlier entry; the record is not copied and must outlive its
    // use.
    r.byName[cls->m_className] = cls;
}

const CRuntimeClass* ClassRegistry::Find(std::string_view className)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const auto it = r.byName.find(std::string(className));
    return it == r.byName.end() ? nullptr : it->second;
}
