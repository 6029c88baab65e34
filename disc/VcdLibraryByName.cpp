// The VCD image library reached through its exports.
#include "disc/DiscLibraries.h"
#include "disc/LibraryExports.h"

#include "maker/libraries/DisquillVCD.h"

namespace {
// The libraries' callbacks carry no user value: the one running call's receivers, one at a time.
struct VcdCallbacks {
    iVcdImageLibrary::LogFunction log = nullptr;
    void* user = nullptr;
    iVcdImageLibrary::ProgressFunction progress = nullptr;
};
VcdCallbacks& vcdCallbacks() {
    static VcdCallbacks callbacks;
    return callbacks;
}
// The library calls back with kind and text alone; the trampoline puts the stored user value in
// front. With no receiver it answers 0.
int vcdLogTrampoline(int kind, const char* text) {
    const VcdCallbacks& c = vcdCallbacks();
    return c.log ? c.log(c.user, kind, text) : 0;
}
int vcdProgressTrampoline(int done, int total) {
    const VcdCallbacks& c = vcdCallbacks();
    return c.progress ? c.progress(done, total) : 0;
}

// Forwards calls to the entry points looked up at construction. The pointers are not checked per
// call, so an instance may be used only after Complete has answered true. Instances share one
// callback record, and destroying any of them empties it.
class VcdLibrary : public iVcdImageLibrary {
public:
    explicit VcdLibrary(HMODULE module) : m_module(module) {}
    // The library stays loaded, as the burning library does, once the program has used it.
    ~VcdLibrary() override { vcdCallbacks() = VcdCallbacks(); }
    bool Complete() const {
        return m_init && m_add && m_cue && m_bin && m_type && m_create && m_release && m_menu && m_log && m_size;
    }
    CString FileName() override { return LibraryFileName(m_module); }
    void* InitVideoCD() override { return m_init(); }
    void AddTracks(void* engine, const char* file) override { m_add(engine, file); }
    void SetCuefile(void* engine, const char* file) override { m_cue(engine, file); }
    void SetBinfile(void* engine, const char* file) override { m_bin(engine, file); }
    void SetType(void* engine, int type) override { m_type(engine, type); }
    void SetMenufile(void* engine, const char* file) override { m_menu(engine, file); }
    void SetLog(void* engine, LogFunction log, void* user) override {
        // The receiver is stored before the library gets the trampoline, so a message sent during
        // m_log already finds it.
        vcdCallbacks().log = log;
        vcdCallbacks().user = user;
        m_log(engine, vcdLogTrampoline);
    }
    void SetCDSize(void* engine, int size) override { m_size(engine, size); }
    int Create(void* engine, ProgressFunction progress) override {
        // Stored before the call, so that reports made while m_create runs reach it; it stays set
        // until the next Create or the destructor.
        vcdCallbacks().progress = progress;
        return m_create(engine, vcdProgressTrampoline);
    }
    void ReleaseVideoCD(void* engine) override { m_release(engine); }

private:
    // Must be declared first: members are initialised in declaration order, and each lookup below
    // reads it.
    HMODULE m_module;
    // The :: names the library's global function, as the class has a method of the same name.
    // decltype takes its type without calling it or linking to it.
    decltype(&::InitVideoCD) m_init = LibraryEntry<decltype(&::InitVideoCD)>(m_module, "InitVideoCD");
    decltype(&::AddTracks) m_add = LibraryEntry<decltype(&::AddTracks)>(m_module, "AddTracks");
    decltype(&::SetCuefile) m_cue = LibraryEntry<decltype(&::SetCuefile)>(m_module, "SetCuefile");
    decltype(&::SetBinfile) m_bin = LibraryEntry<decltype(&::SetBinfile)>(m_module, "SetBinfile");
    decltype(&::SetType) m_type = LibraryEntry<decltype(&::SetType)>(m_module, "SetType");
    decltype(&::Create) m_create = LibraryEntry<decltype(&::Create)>(m_module, "Create");
    decltype(&::ReleaseVideoCD) m_release = LibraryEntry<decltype(&::ReleaseVideoCD)>(m_module, "ReleaseVideoCD");
    decltype(&::SetMenufile) m_menu = LibraryEntry<decltype(&::SetMenufile)>(m_module, "SetMenufile");
    decltype(&::SetLog) m_log = LibraryEntry<decltype(&::SetLog)>(m_module, "SetLog");
    decltype(&::SetCDSize) m_size = LibraryEntry<decltype(&::SetCDSize)>(m_module, "SetCDSize");
};

} // namespace

std::unique_ptr<iVcdImageLibrary> LoadVcdLibraryByName() {
    HMODULE module = LoadLibrary("DisquillVCD.dll");
    if (!module)
        return nullptr;
    auto library = std::make_unique<VcdLibrary>(module);
    // A library that lacks one of the ten entries counts as absent: the wrapper is destroyed and
    // null returned, while the module stays loaded.
    return library->Complete() ? std::move(library) : nullptr;
}
