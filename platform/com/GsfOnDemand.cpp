/*
 * Loads the libgsf shared library on demand and keeps a table of pointers to functions in it.
 * Gsf() does the loading inside the initializer of a static, so the first caller does the work,
 * concurrent callers wait for it, and later calls return the stored pointer. A failed load is
 * stored as null in the same way and is not tried again.
 */
#include "platform/com/GsfOnDemand.h"

#include "platform/win32/LogSink.h"

#include <dlfcn.h>

namespace tlx::com {

namespace {

// Looks every function up in the library's own scope; false at the first one missing.
bool Resolve(void* library, GsfCalls& calls, std::string& why) {
    const auto look = [&](auto& slot, const char* name) {
        if (!why.empty())
            return;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
        if (!slot)
            why = std::string("the function ") + name + " is missing";
    };
    look(calls.outputStdioNewFile, "gsf_output_stdio_new_FILE");
    look(calls.outfileMsoleNew, "gsf_outfile_msole_new");
    look(calls.outfileNewChild, "gsf_outfile_new_child");
    look(calls.outputWrite, "gsf_output_write");
    look(calls.outputClose, "gsf_output_close");
    look(calls.outputIsClosed, "gsf_output_is_closed");
    look(calls.inputStdioNew, "gsf_input_stdio_new");
    look(calls.infileMsoleNew, "gsf_infile_msole_new");
    look(calls.infileNumChildren, "gsf_infile_num_children");
    look(calls.infileChildByIndex, "gsf_infile_child_by_index");
    look(calls.inputSize, "gsf_input_size");
    look(calls.inputRead, "gsf_input_read");
    look(calls.inputName, "gsf_input_name");
    look(calls.infileGetType, "gsf_infile_get_type");
    // The g_ functions come from libraries that libgsf depends on; dlsym on its handle searches
    // those as well.
    look(calls.typeCheckInstanceIsA, "g_type_check_instance_is_a");
    look(calls.objectUnref, "g_object_unref");
    look(calls.errorFree, "g_error_free");
    return why.empty();
}

} // namespace

const GsfCalls* Gsf() {
    // Loaded once and kept: GLib is never unloaded.
    static const GsfCalls* const calls = []() -> const GsfCalls* {
        static GsfCalls loaded{};
        std::string why;
        // RTLD_NOW makes unresolved symbols fail here, with a cause to log, rather than at some
        // later call.
        void* library = dlopen(TLX_GSF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            why = dlerror();
        else if (Resolve(library, loaded, why))
            return &loaded;
        WriteLogF("com", LogLevel::Error, "Compound files cannot be read or written: %s cannot be loaded (%s).",
                  TLX_GSF_LIBRARY, why.c_str());
        return nullptr;
    }();
    return calls;
}

} // namespace tlx::com
