/*
 * Holds the program's one graph factory pointer, borrowed and null until set.
 */
#include "convert/ConversionGraph.h"

namespace {
iConversionGraphFactory* g_factory = nullptr;
}

void SetConversionGraphFactory(iConversionGraphFactory* factory) {
    g_factory = factory;
}

iConversionGraphFactory* ConversionGraphFactory() {
    return g_factory;
}
