// PDO records for tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "can/kelm_canopen.h"

// A PDO record with the given COB-ID and data bytes.
inline CAN_PdoRecord make_pdo(uint32_t cobId, std::initializer_list<uint8_t> data) {
    CAN_PdoRecord pdo{};
    pdo.cobId = cobId;
    size_t i = 0;
    for (uint8_t b : data) {
        if (i < sizeof pdo.data) pdo.data[i++] = b;
    }
    return pdo;
}
