// Root of the framework's class tree: a virtual destructor and a Serialize hook that
// stores or loads the object through an archive.
#pragma once

#include "platform/win32/WinTypes.h"

class CArchive;

// Run-time class record: only the name and object size are kept (nothing creates objects by class here).
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    BOOL IsSerializable() const { return FALSE; }

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Opaque iteration position of the framework's lists and maps.
struct __POSITION {};
typedef __POSITION* POSITION;
