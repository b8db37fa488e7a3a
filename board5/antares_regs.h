// The register layer of the board-5 hardware: one process-wide bus board
// (board 0, 8-bit accesses), driven register by register. Operations answer
// the layer's own result codes (below); the entry points (antares.h) turn
// them into library error codes.
//
// Every operation but antaresHwInit, antaresHwDone, antaresMotorControl and
// antaresRampControl answers ANTARES_NOT_INIT first while the layer is not
// initialised. One process-lifetime lock guards the state and each register
// sequence, so threads may share the layer.
#pragma once

#include <cstdint>

// Result codes of the register layer.
inline constexpr int32_t ANTARES_OK = 0;
inline constexpr int32_t ANTARES_ZOOM_TIMEOUT = 4;
inline constexpr int32_t ANTARES_ZOOM_OVERCURRENT = 5;
inline constexpr int32_t ANTARES_BAD_SLOT = 16;
inline constexpr int32_t ANTARES_SLOT_NOT_LOADED = 32;
inline constexpr int32_t ANTARES_NOT_INIT = 256;
inline constexpr int32_t ANTARES_ACCESS_FAILED = 512;
inline constexpr int32_t ANTARES_RAMP_RANGE = 1024;
inline constexpr int32_t ANTARES_FAULT_FLAG = 2048;

// Ramp status flags, as antaresReadRampFlags collects them.
inline constexpr uint16_t ANTARES_FLAG_RAMP_BUSY = 0x01;
inline constexpr uint16_t ANTARES_FLAG_STACK_FAULT = 0x02;
inline constexpr uint16_t ANTARES_FLAG_GROUND_FAULT = 0x04;
inline constexpr uint16_t ANTARES_FLAG_HV_OFF = 0x08;
inline constexpr uint16_t ANTARES_FLAG_INST_SUPPLY = 0x40;
inline constexpr uint16_t ANTARES_FLAG_CTRLR_SUPPLY = 0x80;

// Ramp memory: 4 slots of 16384 words; a scaled point lies in 0..15883.
inline constexpr int32_t ANTARES_SLOTS = 4;
inline constexpr int32_t ANTARES_SLOT_WORDS = 16384;
inline constexpr int32_t ANTARES_SCALED_MAX = 15883;
// The PZT DAC codes (signed 14 bits) of scaled value 0 and of the rest level.
inline constexpr int32_t ANTARES_DAC_CODE_ZERO = -7692;
inline constexpr int32_t ANTARES_DAC_CODE_REST = -8192;

int32_t antaresHwInit();
int32_t antaresHwDone();
int32_t antaresMotorControl(uint8_t mask, uint8_t bits);
int32_t antaresRampControl(uint8_t mask, uint8_t bits);
int32_t antaresClearStackFault();
int32_t antaresClearGroundFault();
int32_t antaresZoomClearOC();
int32_t antaresZoomCtrl(int32_t position);
int32_t antaresZoomStop();
int32_t antaresReadZoomPos0(int32_t* out);
int32_t antaresReadZoomPos1(int32_t* out);
int32_t antaresReadZoomOC(int32_t* out);
int32_t antaresShutter(int32_t open);
int32_t antaresReadCtrlrFault(int32_t* out);
int32_t antaresReadInstFault(int32_t* out);
int32_t antaresReadBoardType(int32_t* out);
int32_t antaresReadBoardVersions(int32_t* a, int32_t* b);
int32_t antaresReadRampBusy(int32_t* out);
int32_t antaresReadStackFault(int32_t* out);
int32_t antaresReadGroundFault(int32_t* out);
int32_t antaresReadHvOn(int32_t* out);
int32_t antaresReadRampFlags(uint16_t* out);
// The switches the library does not use: status A bit 5, register 14 bits 1
// and 2, each as 0 or 1.
int32_t antaresReadStatusSwitch(int32_t* out);
int32_t antaresReadBoardSwitch(int32_t bit, int32_t* out);
int32_t antaresWritePztDac(uint16_t value);
// The DAC's current code as a signed 14-bit number: the last value written
// while valid, else the ramp memory word at the current ramp address.
int32_t antaresReadPztDac(int32_t* out);
// Moves the DAC one code at a time from its current code to `target`
// (a signed 14-bit code), writing each code's low 14 bits.
int32_t antaresRampPztDac(int32_t target);
int32_t antaresPztPower(uint8_t on);
int32_t antaresWriteLLC(uint16_t value);
int32_t antaresReadLLC(int32_t* out);
int32_t antaresRampLoad(int32_t slot, double scale, int32_t count, uint16_t rate, const uint16_t* points);
int32_t antaresRampStart(int32_t slot);
