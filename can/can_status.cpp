/*
 * Turns a CAN driver status into a program error: OK to NO_ERROR, -1 through -6 to the table
 * below, any other status to ERR_UNKNOWN.
 */
#include <array>

#include "can/can_dll.h"
#include "errors/err_codes.h"

int32_t can_map_status(int32_t status) {
    // Statuses -1 to -6 in order.
    static constexpr std::array<int32_t, 6> kFailures{ERR_CAN_ERROR,   ERR_CAN_NOT_CONNECTED,
                                                      ERR_CAN_TIMEOUT, ERR_CAN_TCP_TRANSMISSION_ERROR,
                                                      ERR_CAN_BUFFER_TOO_SMALL, ERR_CAN_NO_PDO};
    if (status == CAN_STATUS_OK) return NO_ERROR;
    // Example: -3 gives index 2, ERR_CAN_TIMEOUT.
    if (status <= -1 && status >= -6) return kFailures[static_cast<size_t>(-status - 1)];
    return ERR_UNKNOWN;
}
