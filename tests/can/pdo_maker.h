// PDO records for tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "can/can_event_records.h"
#include "can/kelm_canopen.h"

// A PDO record with the given COB-ID and data bytes: the bridge library's
// record (to inject into the simulator) or the queues' (to decode).
template <class Record = CAN_PdoRecord>
Record make_pdo(uint32_t cobId, std::initializer_list<uint8_t> data) {
    Record pdo{};
    pdo.cobId = cobId;
    size_t i = 0;
    for (uint8_t b : data) {
        if (i < sizeof pdo.data) pdo.data[i++] = b;
    }
    return pdo;
}
