// The keyed property archive's interfaces: iArchive holds named and numbered values,
// each either bytes or a nested archive; iArchiveItem is every object that stores itself
// into one and loads itself back.
#pragma once

#include "platform/mfc/CArchive.h"

#include <memory>

class iArchive;

class iArchiveItem {
public:
    virtual ~iArchiveItem() = default;
    // Stores into the archive when it is storing, else loads from it.
    virtual void Serialize(iArchive* archive) = 0;
    // Copies another item of the same class by storing it into a temporary archive and
    // loading this one from it; only what the keyed form stores is copied.
    virtual iArchiveItem* CopyFrom(iArchiveItem* other);
};

class iArchive {
public:
    virtual ~iArchive() = default;

    // Getters add an empty entry under a missing key (it is then written with the archive).
    virtual int GetStringAt(int number, CString& out) = 0;
    virtual int GetDataAt(int number, void* destination, int maximum) = 0;
    virtual int GetString(LPCSTR name, CString& out) = 0;
    virtual int GetData(LPCSTR name, void* destination, int maximum) = 0;
    virtual BYTE* GetDataPtr(LPCSTR name) = 0;
    // The entry's bytes taken out of the archive, which then holds nothing under the name; null (size
    // 0) when it holds no bytes. Read only: they may lie in the view of the file the archive was loaded
    // from, which stays mapped while they are held.
    virtual std::shared_ptr<BYTE> TakeData(LPCSTR name, int& size) = 0;
    virtual void SetStringAt(int number, LPCSTR text) = 0;
    virtual void SetDataAt(int number, const void* source, int size) = 0;
    virtual void SetString(LPCSTR name, LPCSTR text) = 0;
    virtual void SetData(LPCSTR name, const void* source, int size) = 0;
    virtual void Serialize(CArchive& ar) = 0;
    // False (and the item untouched) when the entry holds bytes rather than a nested archive.
    virtual BOOL SerializeChildAt(int number, iArchiveItem* item) = 0;
    virtual BOOL SerializeChild(LPCSTR name, iArchiveItem* item) = 0;
    virtual void Close() = 0;
    virtual BOOL IsStoring() = 0;
    virtual BOOL SetStoring(int storing) = 0;
    virtual LPCSTR GetPath() = 0;
    virtual BOOL Load(LPCSTR path) = 0;
    virtual BOOL Save(LPCSTR path) = 0;
};
