// IStorage over a compound file: streams live in memory while the storage is open; Commit writes
// the whole file through libgsf (to a temporary file, then renamed over the target, so a failed
// write leaves the old file whole). Opening reads every root stream through libgsf.
#include "platform/com/MemoryStream.h"
#include "platform/com/ComApi.h"
#include "platform/com/GsfOnDemand.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/PrivateFolder.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace tlx::com {
namespace {

// Keeps the streams as a map from name to a byte vector, and hands the same vector to the
// MemoryStream objects it gives out, so Commit can write from the map alone. The destructor writes
// nothing: changes reach the disk through Commit or not at all.
class CompoundStorage final : public IStorage {
public:
    CompoundStorage(std::string path, DWORD mode) : m_path(std::move(path)), m_mode(mode) {}

    std::map<std::u16string, std::shared_ptr<std::vector<BYTE>>> streams;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IStorage)
            return GiveInterface(static_cast<IStorage*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED

    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** ppstm) override {
        if (!ppstm)
            return STG_E_INVALIDPOINTER;
        *ppstm = nullptr;
        // The compound file format has room for 32 units in a name, terminator included, hence the
        // limit of 31.
        if (!name || !*name || Utf16Length(name) > 31)
            return STG_E_INVALIDNAME;
        // The two low bits of the mode hold the access: 0 read, 1 write, 2 both. Other flags must
        // be masked off before comparing.
        if ((m_mode & 3) == STGM_READ)
            return STG_E_ACCESSDENIED;
        // Indexing adds an empty slot for a new name, so a null slot means the stream did not
        // exist. It is a reference, so the assignment below updates the map.
        auto& slot = streams[name];
        if (slot && !(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        // A new vector replaces the old one instead of clearing it. A stream opened earlier on the
        // old vector is cut off from the map, and Commit no longer sees its bytes.
        slot = std::make_shared<std::vector<BYTE>>();
        *ppstm = new MemoryStream(slot);
        return S_OK;
    }
    HRESULT OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** ppstm) override {
        if (!ppstm)
            return STG_E_INVALIDPOINTER;
        *ppstm = nullptr;
        // A null name is treated as not found. Opening the same name twice gives two streams over
        // one vector.
        auto it = name ? streams.find(name) : streams.end();
        if (it == streams.end())
            return STG_E_FILENOTFOUND;
        *ppstm = new MemoryStream(it->second);
        return S_OK;
    }
    HRESULT CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage** ppstg) override {
        if (ppstg)
            *ppstg = nullptr;
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage** ppstg) override {
        if (ppstg)
            *ppstg = nullptr;
        return STG_E_FILENOTFOUND;
    }
    HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return STG_E_INVALIDFUNCTION; }
    HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Commit(DWORD) override;
    HRESULT Revert() override { return S_OK; }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) override {
        if (ppenum)
            *ppenum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DestroyElement(const OLECHAR* name) override {
        return name && streams.erase(name) ? S_OK : STG_E_FILENOTFOUND;
    }
    HRESULT RenameElement(const OLECHAR*, const OLECHAR*) override { return STG_E_INVALIDFUNCTION; }
    HRESULT SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override { return S_OK; }
    HRESULT SetClass(REFCLSID) override { return S_OK; }
    HRESULT SetStateBits(DWORD, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* st, DWORD flag) override {
        if (!st)
            return STG_E_INVALIDPOINTER;
        std::memset(st, 0, sizeof *st);
        st->type = STGTY_STORAGE;
        st->grfMode = m_mode;
        // The name is a task memory copy that the caller frees with CoTaskMemFree. With
        // STATFLAG_NONAME it stays null from the memset.
        if (!(flag & STATFLAG_NONAME))
            st->pwcsName = TaskMemString(m_path);
        return S_OK;
    }

private:
    ~CompoundStorage() = default;
    RefCount m_refs;
    std::string m_path;
    DWORD m_mode;
};

// Writes all streams into a temporary file and renames it over the target as the last step. The ok
// flag gathers failures on the way, so that the libgsf objects are still closed and released after
// one. An error at any step removes the temporary file and leaves the target as it was.
HRESULT CompoundStorage::Commit(DWORD) {
    if ((m_mode & 3) == STGM_READ)
        return STG_E_ACCESSDENIED;
    const GsfCalls* gsf = Gsf();
    if (!gsf)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    // A temporary file of its own, never one another user has put a link at.
    std::string temp;
    const int fd = win32::OpenTemporaryBeside(m_path, temp, true);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, "w+b");
    // With FALSE libgsf owns the stream from here on and closes it with the output, so there is no
    // fclose on the success path.
    GsfOutput* file = stream ? gsf->outputStdioNewFile(temp.c_str(), stream, FALSE) : nullptr;
    if (!file) {
        // fclose also closes fd, so one or the other is called; doing both would close the
        // descriptor twice.
        if (stream)
            std::fclose(stream);
        else if (fd >= 0)
            close(fd);
        if (fd >= 0)
            std::remove(temp.c_str());
        return STG_E_WRITEFAULT;
    }
    GsfOutfile* outfile = gsf->outfileMsoleNew(file);
    bool ok = outfile != nullptr;
    for (auto& [name, bytes] : streams) {
        if (!ok)
            break;
        std::string utf8 = FromOle(name.c_str());
        GsfOutput* child = gsf->outfileNewChild(outfile, utf8.c_str(), FALSE);
        // An empty stream skips the write but still gets its entry in the file.
        ok = child && (bytes->empty() || gsf->outputWrite(child, bytes->size(), bytes->data()));
        if (child) {
            // The close stands before the && so that it runs even when the write has failed. The
            // same holds for the two closes below.
            ok = gsf->outputClose(child) && ok;
            gsf->objectUnref(child);
        }
    }
    if (outfile) {
        // Children must be closed before their container, whose close completes the file's
        // structure.
        ok = gsf->outputClose(reinterpret_cast<GsfOutput*>(outfile)) && ok;
        gsf->objectUnref(outfile);
    }
    // Closes the underlying file where that has not happened yet, for example when no container
    // could be made.
    if (!gsf->outputIsClosed(file))
        ok = gsf->outputClose(file) && ok;
    gsf->objectUnref(file);
    // The rename is tried only if everything was written and closed without error.
    if (!ok || std::rename(temp.c_str(), m_path.c_str()) != 0) {
        std::remove(temp.c_str());
        return STG_E_WRITEFAULT;
    }
    return S_OK;
}

// Returns false for a null name or one that has no Linux path; each caller turns that into its own
// error code.
bool NativePath(const OLECHAR* name, std::string& path) {
    if (!name)
        return false;
    return LinuxPathFromWindows(FromOle(name).c_str(), path) != FALSE;
}

} // namespace
} // namespace tlx::com

// Makes an empty storage in memory. The disk is not written here: even with STGM_CREATE an
// existing file keeps its content until Commit replaces it.
HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    std::string path;
    if (!tlx::com::NativePath(pwcsName, path))
        return STG_E_PATHNOTFOUND;
    if (!(grfMode & STGM_CREATE)) {
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return STG_E_FILEALREADYEXISTS;
        }
    }
    *ppstgOpen = new tlx::com::CompoundStorage(path, grfMode);
    return S_OK;
}

// Copies the root streams into memory and then lets go of the file, so later reads do not touch
// the disk and Commit may replace it. *ppstgOpen stays null unless everything was read.
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    std::string path;
    if (!tlx::com::NativePath(pwcsName, path))
        return STG_E_FILENOTFOUND;
    const tlx::com::GsfCalls* gsf = tlx::com::Gsf();
    if (!gsf)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    GError* error = nullptr;
    GsfInput* input = gsf->inputStdioNew(path.c_str(), &error);
    if (!input) {
        if (error)
            gsf->errorFree(error);
        return STG_E_FILENOTFOUND;
    }
    GsfInfile* infile = gsf->infileMsoleNew(input, &error);
    // The container holds its own reference to the input, so ours is dropped at once, which covers
    // the failure path as well.
    gsf->objectUnref(input);
    if (!infile) {
        if (error)
            gsf->errorFree(error);
        // COM gives this code for a file that exists but is not a compound file.
        return STG_E_FILEALREADYEXISTS;
    }
    auto* storage = new tlx::com::CompoundStorage(path, grfMode);
    HRESULT hr = S_OK;
    // A read failure ends the loop through hr and not by a break, so the child is still released
    // at the bottom.
    for (int i = 0, n = gsf->infileNumChildren(infile); i < n && SUCCEEDED(hr); ++i) {
        GsfInput* child = gsf->infileChildByIndex(infile, i);
        if (!child)
            continue;
        // Separates streams from storages. A child that is no GsfInfile is a stream, and so is one
        // whose child count is negative; a nested storage counts 0 or more and is skipped. The
        // type test must come first, since the cast after it is valid for a GsfInfile only.
        if (!gsf->typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(child), gsf->infileGetType()) ||
            gsf->infileNumChildren(reinterpret_cast<GsfInfile*>(child)) < 0) {
            auto bytes = std::make_shared<std::vector<BYTE>>(size_t(gsf->inputSize(child)));
            // The vector already has the stream's full size, and the read fills it in place. A
            // null result means failure, so an empty stream is not read at all.
            if (!bytes->empty() && !gsf->inputRead(child, bytes->size(), bytes->data()))
                hr = STG_E_READFAULT;
            storage->streams[tlx::com::ToOle(gsf->inputName(child))] = bytes;
        }
        gsf->objectUnref(child);
    }
    gsf->objectUnref(infile);
    if (FAILED(hr)) {
        // Lets go of the partly filled storage, so the caller gets no incomplete set of streams.
        storage->Release();
        return hr;
    }
    *ppstgOpen = storage;
    return S_OK;
}
