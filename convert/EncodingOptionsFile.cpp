/*
 * Ties the general item-file routines to one file type, so that the dialog pair and the path pair
 * read and write with the same header.
 */
#include "convert/EncodingOptionsFile.h"

#include "foundation/ItemFile.h"
#include "foundation/wnd/FileDialogs.h"

const char kEncodingOptionsFilter[] = "Reel Mark Encoding Options files (*.txpf)|*.txpf||";
const char kEncodingOptionsHeader[] = "TXPF";

// The second argument sets the direction: true opens, and false in the function below saves.
bool OpenEncodingOptions(iArchiveItem* profile) {
    return SaveOrOpenItemFile(profile, true, kEncodingOptionsFilter, kEncodingOptionsHeader, "txpf");
}

bool SaveEncodingOptions(iArchiveItem* profile) {
    return SaveOrOpenItemFile(profile, false, kEncodingOptionsFilter, kEncodingOptionsHeader, "txpf");
}

bool OpenEncodingOptionsFile(iArchiveItem* profile, const char* path) {
    return OpenItemFile(profile, path, kEncodingOptionsHeader) != FALSE;
}

bool SaveEncodingOptionsFile(iArchiveItem* profile, const char* path) {
    return SaveItemFile(profile, path, kEncodingOptionsHeader) != FALSE;
}
