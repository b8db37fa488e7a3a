// What the control does per position-instrument kind: which driver
// operations the kind uses, where the flag goes, how a reading enters the
// position, and the messages of its failures (a format with %s for the
// driver's error name, %d for a status word; null: the control prints none,
// because the kind has no such step or its row prints its own lines).
#pragma once

#include <cstdint>

#include "posinstr/pi_driver_ops.h"

enum class PiReadForm {
    corvel,        // wrapping count with status (kind 1)
    vex,           // count with overflow status (kind 2)
    checkedValue,  // value with a status word that must be 0 (kind 3)
    signedValue,   // value, negated with wave code 24 (kinds 4, 8, 10)
    value,         // value as read (kinds 6, 7, 9, 11, 12)
};

struct PiKindTraits {
    PiReadForm form = PiReadForm::value;
    bool hasOpen = false;
    bool hasInit = false;
    bool flagToOpen = false;
    bool flagToInit = false;
    bool zeroedAtStart = false;
    int32_t openError = 0;                   // returned for a failing open; 0: the driver's error
    const char* openFailed = nullptr;
    const char* initFailed = nullptr;
    const char* initStatusFailed = nullptr;  // non-null: a non-zero init status fails
    const char* readFailed = nullptr;
    const char* readStatusFailed = nullptr;
};

// The traits of `kind`; null for kinds 0 and 5 and every unknown kind.
const PiKindTraits* pi_kind_traits(int32_t kind);

// A slot's kind as the control uses it: its traits and a row that has every
// operation the kind uses. Both null without a record, for kinds 0 and 5, an
// unknown kind or a row not filled yet: the kind then answers
// ERR_NO_ACTIVE_DMI_FOR_INSTR.
struct PiKind {
    const PiKindTraits* traits = nullptr;
    const PiDriverOps* ops = nullptr;
};
PiKind pi_kind_of(const SystemInfo* si);
