#include "platform/mfc/CObject.h"

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xffff};

CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

// The base stores nothing: an object without data of its own serializes to no bytes.
void CObject::Serialize(CArchive&) {}
