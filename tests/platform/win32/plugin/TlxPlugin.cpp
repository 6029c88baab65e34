// A small library that the loader tests load from beside the test program.
extern "C" __attribute__((visibility("default"))) int TlxPluginAnswer() {
    return 42;
}
