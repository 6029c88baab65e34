// Helpers for the foundation tests: bytes written through a framework archive stream,
// a stream loading from given bytes, and scratch files in Windows form.
#pragma once

#include "platform/mfc/CArchive.h"
#include "tests/support/TestMedia.h"
#include "platform/mfc/CMemFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

typedef std::vector<BYTE> Bytes;

inline Bytes StoreBytes(const std::function<void(CArchive&)>& store) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

inline void LoadBytes(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    load(ar);
}

// Runs `load` on the bytes and reports whether it failed with a framework archive or file
// exception (the exception is released).
inline bool LoadFails(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    try {
        LoadBytes(bytes, load);
    } catch (CException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// A fresh scratch folder inside the process's own (removed at exit), as a Windows-form path ("Z:\...").
inline std::string ScratchFolder(const std::string& name) {
    std::filesystem::path dir = testsupport::processScratch() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string win = "Z:" + dir.string();
    for (char& c : win)
        if (c == '/')
            c = '\\';
    return win;
}

inline std::string LinuxPath(const std::string& win) {
    std::string p = win.substr(2);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

inline Bytes FileBytes(const std::string& win) {
    Bytes out;
    FILE* f = std::fopen(LinuxPath(win).c_str(), "rb");
    if (!f)
        return out;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(static_cast<BYTE>(c));
    std::fclose(f);
    return out;
}

inline void PutFileBytes(const std::string& win, const Bytes& bytes) {
    FILE* f = std::fopen(LinuxPath(win).c_str(), "wb");
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
