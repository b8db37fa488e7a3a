#include "platform/c_numbers.h"

#include <locale.h>

namespace plat {
namespace {

// Made once and kept as long as the process: a locale in use by a thread
// must not be freed.
locale_t c_locale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

ScopedCNumbers::ScopedCNumbers() : previous_(nullptr) {
    if (const locale_t c = c_locale(); c != static_cast<locale_t>(nullptr)) previous_ = uselocale(c);
}

ScopedCNumbers::~ScopedCNumbers() {
    if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

}  // namespace plat
