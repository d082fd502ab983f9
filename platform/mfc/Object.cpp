/*
 * Keeps a process-wide list of class descriptions and answers type questions from them.
 * AFX_CLASSINIT objects add to the list, FromName searches it under its mutex, and IsKindOf needs
 * no list: it follows the base links from the object's own description.
 */
#include "platform/mfc/Object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassRegistry {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

// A function-local static is built on first use, so registration works whatever order the
// translation units initialise in.
ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}

} // namespace

// The root of every base chain: its null base pointer ends the walk in IsDerivedFrom.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT _init_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.classes.push_back(pNewClass);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pClass) const
{
    // The walk starts at this class, so a class counts as derived from itself; a null pClass gives
    // FALSE.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // With duplicate names the class registered first wins.
    for (CRuntimeClass* c : r.classes)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    // FromName has released the registry lock before the object is made, so a constructor may look
    // up classes itself.
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void AfxAssertFailed(const char* expr, const char* file, int line)
{
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", expr, file, line);
    std::abort();
}
