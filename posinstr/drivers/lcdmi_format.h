// Text renderings of the LCDMI configuration and of its decoded status
// registers, for the driver's diagnostics. Each writes into the caller's
// buffer (capacity `size`, the terminator included), stops when it is full
// (the text is cut there, always terminated) and returns the characters written.
#pragma once

#include <cstddef>

#include "posinstr/drivers/lcdmi_config.h"

size_t lcdmi_format_config(const LcdmiConfig* config, char* buffer, size_t size);
size_t lcdmi_format_general_status(const LcdmiGeneralStatus* status, char* buffer, size_t size);
size_t lcdmi_format_channel_status(const LcdmiChannelStatus* status, char* buffer, size_t size);

// The registers decoded: general status bits 7, 5, 4, 3, 2, 1, 0; channel
// status bits 7 to 1 (the signal strength is kept from `previous`).
LcdmiGeneralStatus lcdmi_decode_general_status(uint8_t reg);
LcdmiChannelStatus lcdmi_decode_channel_status(int32_t chanId, uint8_t disabled, uint8_t reg, uint16_t sigStrength);
