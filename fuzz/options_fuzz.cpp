// Encoding-options files (*.txpf) opened into a conversion profile, and DVD list files (*.lst) read
// into their VOB names.
#include "FuzzSupport.h"

#include "convert/EncodingOptionsFile.h"
#include "convert/CompressSettings.h"
#include "convert/MediaCompressorCatalog.h"
#include "maker/filters/MultiFileSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeInput("input.txpf", data, size);
    static MediaCompressorCatalog compressors;
    static CompressSettings* profile = new CompressSettings(compressors); // one profile, as the program keeps
    OpenEncodingOptionsFile(profile, fuzz::windowsPath(path).c_str());
    bool ok = false;
    maker::filters::ReadListFile(path, &ok);
    return 0;
}
