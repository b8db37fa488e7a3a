// The CAN bridge of an instrument: finding it on the network by its MAC
// address, resetting it, its status, and the bridge library's version.
// The instrument switch-on (instrument/) runs them in its sequence.
#pragma once

#include <cstdint>

struct CanInfo;
struct SystemInfo;

/// Finds the bridge whose MAC address `info` holds: up to three
/// enumerations, 2000 ms (then the application's idle hook) after each of
/// the first two that lists bridges of which none matches. The IP address is
/// 255.255.255.255 while searching and stays so when nothing is found. An
/// enumeration that fails (-1) or lists no bridge (0) ends the search at once
/// with ERR_CAN_FINDING_BRIDGE; no match after three enumerations gives
/// ERR_CAN_MACADDRESS_ERROR ("CAN bridge with MAC address ... not found on
/// network"). Found: prints the MAC and IP addresses and fills the IP
/// address. ERR_INVALID_PARAM without a record.
int32_t find_bridge(CanInfo* info);

/// Resets the connected bridge (CAN_ResetBridge). The bridge drops the
/// connection; the caller connects again. A status other than 1 prints
/// "CAN_ResetBridge canErr <status>" and gives ERR_HW_FAIL.
/// ERR_WRONG_INSTR_BOARD unless the instrument is on CAN.
int32_t can_reset_bridge(SystemInfo* si);

/// Checks the bridge status byte and, with a triple-PZT or large-aperture
/// node present, the fault byte of the PZT node `can.rampMux` selects. The
/// first fault found prints its line ("Bridge Status: External 12V power
/// fault", ...) and gives ERR_INST_POWER; a read's error is returned as the
/// read gives it. ERR_WRONG_INSTR_BOARD unless the instrument is on CAN.
int32_t can_check_bridge_status(SystemInfo* si);

/// The bridge library's version: the loaded bridge library's file version,
/// read from the name of the file it resolves to ("libKelmCANopen.so.a.b.c.d"
/// gives major a, minor b). Both 0 when the library is not loaded or its file
/// name carries no version. Either pointer may be null. Returns NO_ERROR.
int32_t can_get_dll_version(int32_t* major, int32_t* minor);
