// A shared library that is unloaded when its last handle closes (the
// simulators never are): what the test of keep_loaded loads.
extern "C" __attribute__((visibility("default"))) int kelm_plain_answer() { return 42; }
