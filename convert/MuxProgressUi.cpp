/*
 * Keeps one unowned, process-wide window pointer; progress without a window returns 0, meaning
 * continue.
 */
#include "convert/MuxProgressUi.h"

namespace {
iMuxProgressUi* g_muxUi = nullptr;
}

void SetMuxProgressUi(iMuxProgressUi* ui) {
    g_muxUi = ui;
}
iMuxProgressUi* MuxProgressUi() {
    return g_muxUi;
}
int MuxProgress(int done, int total) {
    return g_muxUi ? g_muxUi->Progress(done, total) : 0;
}
