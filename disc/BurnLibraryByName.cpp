// The burning library reached through its exports.
#include "disc/DiscLibraries.h"
#include "disc/LibraryExports.h"

#include "maker/libraries/Disquill.h"

#include <cstring>

namespace {
// The library's log callback passes the text alone, so the receiver and its user pointer are kept
// here while Show runs.
struct BurnLog {
    int (*log)(void*, const char*) = nullptr;
    void* user = nullptr;
};
// One instance for the whole process, so it serves one burn at a time.
BurnLog& burnLog() {
    static BurnLog log;
    return log;
}
// What the library actually calls: it adds the stored user pointer to the text. With no receiver
// set, the line is dropped and the answer is 0.
int burnLogTrampoline(const char* text) {
    const BurnLog& l = burnLog();
    return l.log ? l.log(l.user, text) : 0;
}

class BurnLibrary : public iBurnLibrary {
public:
    explicit BurnLibrary(HMODULE module) : m_module(module) {}
    // The library stays loaded: its engine keeps threads of its own for the rest of the process.
    ~BurnLibrary() override = default;
    bool Complete() const { return m_init != nullptr; }
    CString FileName() override { return LibraryFileName(m_module); }
    bool HasShow() override { return m_show != nullptr; }
    int Show(BurnOptions& options) override {
        DisquillOptions* record = nullptr;
        m_init(&record);
        // -1 stands both for a library that gave no record and for one without Show.
        if (!record || !m_show)
            return -1;
        // Each file in a buffer of its own, the list ending with a null entry.
        std::vector<std::vector<char>> buffers;
        std::vector<char*> files;
        for (const CString& f : options.files) {
            buffers.emplace_back(1040, '\0');
            strncpy(buffers.back().data(), f, 1039);
        }
        for (auto& b : buffers)
            files.push_back(b.data());
        files.push_back(nullptr);
        std::vector<char> file(options.file.GetLength() + 1), device(options.device.GetLength() + 1);
        // The sizes include one byte for the terminator, which is copied along with the text.
        memcpy(file.data(), (LPCSTR)options.file, file.size());
        memcpy(device.data(), (LPCSTR)options.device, device.size());
        record->mode = options.mode;
        record->file = file.data();
        record->files = files.data();
        record->reserved = options.reserved;
        record->device = options.device.IsEmpty() ? nullptr : device.data();
        // Set before the call, because lines can arrive as soon as the burn starts.
        burnLog() = {options.log, options.logUser};
        record->log = burnLogTrampoline;
        const int result = m_show(record);
        // Cleared afterwards, so that a late line does not reach a user pointer whose owner may be
        // gone.
        burnLog() = BurnLog();
        return result;
    }

private:
    HMODULE m_module;
    // Both lookups use m_module and so must stay declared after it.
    decltype(&::InitOptions) m_init = LibraryEntry<decltype(&::InitOptions)>(m_module, "InitOptions");
    decltype(&::Show) m_show = LibraryEntry<decltype(&::Show)>(m_module, "Show");
};
} // namespace

std::unique_ptr<iBurnLibrary> BurnLibraryFromModule(void* module) {
    if (!module)
        return nullptr;
    auto library = std::make_unique<BurnLibrary>(static_cast<HMODULE>(module));
    // A module without InitOptions is refused, because Show could not get its record.
    return library->Complete() ? std::move(library) : nullptr;
}

std::unique_ptr<iBurnLibrary> LoadBurnLibraryByName() {
    return BurnLibraryFromModule(LoadLibrary("Disquill.dll"));
}
