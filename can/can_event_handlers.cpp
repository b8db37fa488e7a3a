// The producers of the input queues (the library handlers and the motion
// pass-throughs) and the application's side of the output queues.
#include <cstring>
#include <new>

#include "can/can_dll.h"
#include "can/can_events.h"
#include "can/can_queues.h"
#include "errors/msg.h"

using kelm::can_detail::Lock;
using kelm::can_detail::LockHold;
using kelm::can_detail::queues;

namespace {

// Appends under the queue's lock. A record that finds no memory is dropped
// with a message: the handlers run on foreign threads and must not throw.
template <typename Queue, typename Record>
void append(Lock lock, Queue& queue, const Record& record, const char* who) {
    LockHold hold(lock);
    // When the lock cannot be taken the record is dropped with no message.
    if (!hold.held()) return;
    try {
        queue.push_back(record);
    } catch (const std::bad_alloc&) {
        gl_msg_print("%s: out of memory, event dropped\n", who);
    }
}

void append_emcy(const EmcyRecord& record, const char* who) {
    append(Lock::emcyQueue, queues().emcy, record, who);
}

// Output queues are read under the CAN event lock, the same lock can_process_events holds while
// filling them.
template <typename Queue, typename Record>
bool take_front(Queue& queue, Record* out) {
    LockHold hold(Lock::canEvent);
    if (!hold.held() || queue.empty()) return false;
    *out = queue.front();
    queue.pop_front();
    return true;
}

// The queue's record from the bridge library's: the same fields.
static_assert(sizeof(PdoRecord) == sizeof(CAN_PdoRecord));
// The emergency handler copies CAN_EMCY_BLOCK_SIZE bytes starting at errorCode, so the record's
// block must be exactly that size.
static_assert(CAN_EMCY_RECORD_BLOCK_SIZE == CAN_EMCY_BLOCK_SIZE);
// Copies field by field, so the two record layouts only need matching sizes, not matching padding.
PdoRecord to_pdo_record(const CAN_PdoRecord& received) {
    PdoRecord pdo{};
    pdo.cobId = received.cobId;
    pdo.word1 = received.word1;
    pdo.word2 = received.word2;
    std::memcpy(pdo.data, received.data, sizeof pdo.data);
    return pdo;
}

}  // namespace

// Drains `count` PDOs from the library with one CAN_GetPDO each. A failed get is logged and
// skipped, so fewer than `count` records may be queued. An overrun is only reported, and a count
// of 0 or less never loads the library.
void ReceivePdoHandler(int32_t count, int32_t overrun) {
    if (overrun != 0) gl_msg_print("ReceivePdo overrun.\n");
    const CanDll* dll = count > 0 ? can_dll() : nullptr;
    if (dll == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        CAN_PdoRecord received{};
        const int32_t status = dll->CAN_GetPDO(&received);
        if (status != CAN_STATUS_OK) {
            gl_msg_print("ReceivePdoHandler canErr = %d\n", status);
            continue;
        }
        append(Lock::pdoQueue, queues().pdo, to_pdo_record(received), "ReceivePdoHandler");
    }
}

void ReceiveEmcyHandler(int32_t word1, int32_t word2, const uint8_t* block, uint8_t last) {
    EmcyRecord record{};
    record.word1 = word1;
    record.word2 = word2;
    // A null block leaves errorCode and the rest of the block zeroed, but the record is still
    // queued.
    if (block != nullptr) std::memcpy(&record.errorCode, block, CAN_EMCY_BLOCK_SIZE);
    record.last = last;
    append_emcy(record, "ReceiveEmcyHandler");
}

// word1 stays 0 here, and the data bytes stay zero when `data` is null.
void mc_pdo_pass_through(uint32_t cobId, uint32_t word, const uint8_t* data) {
    PdoRecord pdo{};
    pdo.cobId = cobId;
    pdo.word2 = word;
    if (data != nullptr) std::memcpy(pdo.data, data, sizeof pdo.data);
    append(Lock::pdoQueue, queues().pdo, pdo, "mc_pdo_pass_through");
}

void mc_emcy_pass_through(int32_t word1, int32_t word2, uint32_t errorCode, uint8_t errorRegister,
                          const uint8_t* manufacturer, uint8_t last) {
    EmcyRecord record{};
    record.word1 = word1;
    record.word2 = word2;
    record.errorCode = errorCode;
    record.errorRegister = errorRegister;
    if (manufacturer != nullptr) std::memcpy(record.manufacturer, manufacturer, sizeof record.manufacturer);
    record.last = last;
    append_emcy(record, "mc_emcy_pass_through");
}

// Returns false for a null `out`, a lock not taken or an empty queue. Otherwise it moves out the
// oldest record.
bool can_take_can_event(CanEventRecord* out) { return out != nullptr && take_front(queues().canEvents, out); }

bool can_take_instrument_event(InstrumentEventRecord* out) {
    return out != nullptr && take_front(queues().instrEvents, out);
}

// Appends under the CAN event lock that guards the output queues, not under an input-queue lock.
void can_push_instrument_event(int32_t code) {
    InstrumentEventRecord record{};
    record.code = code;
    append(Lock::canEvent, queues().instrEvents, record, "can_push_instrument_event");
}
