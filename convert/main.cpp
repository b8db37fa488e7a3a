// mapconv: converts an ASCII data file into a binary data file.
#include "convert/mapconv_driver.h"

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer: when another process truncates the input during a
// run, the SIGBUS guard replaces the lost pages while the other conversion
// thread may be reading them. Whatever that thread reads is discarded (the
// run ends with a read error), so that meeting is by design.
extern "C" const char* __tsan_default_suppressions() { return "race:on_sigbus\n"; }
#endif

int main(int argc, char** argv) { return mapconv_run(argc, argv); }
