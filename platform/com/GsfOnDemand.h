// libgsf (and the GLib it brings, a dozen libraries) is loaded at the first use of a compound file,
// not at every start of the program: most runs never open one.
#pragma once

#include <gsf/gsf.h>

#include <string>

namespace tlx::com {

// The library functions the compound files use.
struct GsfCalls {
    decltype(&gsf_output_stdio_new_FILE) outputStdioNewFile;
    decltype(&gsf_outfile_msole_new) outfileMsoleNew;
    decltype(&gsf_outfile_new_child) outfileNewChild;
    decltype(&gsf_output_write) outputWrite;
    decltype(&gsf_output_close) outputClose;
    decltype(&gsf_output_is_closed) outputIsClosed;
    decltype(&gsf_input_stdio_new) inputStdioNew;
    decltype(&gsf_infile_msole_new) infileMsoleNew;
    decltype(&gsf_infile_num_children) infileNumChildren;
    decltype(&gsf_infile_child_by_index) infileChildByIndex;
    decltype(&gsf_input_size) inputSize;
    decltype(&gsf_input_read) inputRead;
    decltype(&gsf_input_name) inputName;
    decltype(&gsf_infile_get_type) infileGetType;
    decltype(&g_type_check_instance_is_a) typeCheckInstanceIsA;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_error_free) errorFree;
};

// The functions, the library loaded at the first call; null when it cannot be loaded, with the cause
// in the "com" log (once).
const GsfCalls* Gsf();

} // namespace tlx::com
