// The table of driver operations by position-instrument kind: the control
// calls a kind's device only through its row. Each driver fills its own row
// in pi_driver_table.cpp; a row not filled yet (null, or without an operation
// the kind needs) makes the kind answer ERR_NO_ACTIVE_DMI_FOR_INSTR.
#pragma once

#include <cstdint>

struct SystemInfo;

// One reading: the raw count of the counting kinds 1 and 2, the value of
// the others (millimetres), and the device's status word (0: good; kind 1
// gives its mapped status 0, 1 or 2).
struct PiReading {
    int32_t count = 0;
    double value = 0.0;
    int32_t status = 0;
};

struct PiDriverOps {
    // Opens the device and stores its handle in posInstr.piHandle.
    int32_t (*open)(SystemInfo* si, uint8_t flag);
    // Initialises the device; `status` gets the device's status word.
    int32_t (*init)(SystemInfo* si, uint8_t flag, int32_t* status);
    // Reads once; `index` is the air's refractive index (posInstr.piIndex).
    int32_t (*read)(SystemInfo* si, double index, PiReading* out);
    // Closes the device and sets posInstr.piHandle to the closed mark.
    int32_t (*close)(SystemInfo* si);
};

// The row of `kind`; null for a kind without one.
const PiDriverOps* pi_driver_row(int32_t kind);
