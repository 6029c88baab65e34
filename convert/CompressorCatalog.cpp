/*
 * Holds the program's one catalog pointer, borrowed and null until set.
 */
#include "convert/CompressorCatalog.h"

namespace {
iCompressorCatalog* g_catalog = nullptr;
}

void SetCompressorCatalog(iCompressorCatalog* catalog) {
    g_catalog = catalog;
}

iCompressorCatalog* CompressorCatalog() {
    return g_catalog;
}
