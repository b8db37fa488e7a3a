// An SDO abort and a transport failure on each transfer of each closed-loop
// operation: the operation's result and the SDO layer's line naming the
// operation that made the transfer.
#include <functional>

#include "ccl_fixture.h"
#include "errors/err_name.h"

namespace {

// Identifies one transfer to fail: the export, and which call of it, counted from 0 separately for
// reads and writes. In the check with reset, status reads 0 and 1 come before reset read 2; after
// the three reset writes, the status is read again with reads 3 and 4.
struct Transfer {
    const char* exportName;  // CAN_SDORead or CAN_SDOWrite
    uint32_t skip;           // transfers of that export before it
    const char* caller;      // the caller name the SDO layer prints
    int32_t sdoError;        // the caller's code for an SDO abort
    const char* line;        // the operation's own failure line, "" none
    bool reported = true;    // false: the operation succeeds all the same
};

// One closed-loop operation, with the transfers it makes listed in the order given.
struct Operation {
    const char* name;
    // Prepares the simulator (the operation's path), then runs it.
    std::function<void(CanSim&)> prepare;
    // Runs the operation against the fixture's info block or system info. The time is passed only
    // so the settle check can set its start.
    std::function<int32_t(McInfo*, SystemInfo*, int64_t now)> call;
    std::vector<Transfer> transfers;
};

// The Z axis index used by every operation in the table.
constexpr int32_t kZ = 2;
// Abort codes: CLM for transfers made for the amplifier, DMI for those whose callers are the
// can_dmi functions.
constexpr int32_t CLM = ERR_CAN_SDO_CLM_ERROR;
constexpr int32_t DMI = ERR_CAN_SDO_DMI_ERROR;

// Caller names shared by several operations, as the SDO layer prints them.
const char* kStatus = "mc_ccl_get_amplifier_status";
const char* kReset = "mc_ccl_reset_amplifier";
const char* kSetLoop = "mc_ccl_set_closed_loop";

void nothing(CanSim&) {}
// An amplifier status of 0x0408 puts the check operations on their fault path. With reset allowed,
// that path adds the reset's read and three writes before the status is read again.
void faulted(CanSim& sim) { sim.set_value(20, 0x6041, 0, 0x0408, 2); }
// Presets the interferometer, node 48, as needing a reset, so init runs the reset first.
void needs_dmi_reset(CanSim& sim) { sim.set_value(48, 0x1002, 0, 1, 4); }

// The table is built afresh on each call. In the interferometer-reset init, write 0 is made by
// can_dmi_reset, read 1 by the reset, and read 4 by the status read after it. The line column is
// empty where the operation prints nothing of its own.
std::vector<Operation> operations() {
    return {
        {"status", nothing,
         [](McInfo* i, SystemInfo*, int64_t) { uint32_t w, r; return mc_ccl_get_amplifier_status(i, kZ, &w, &r); },
         {{"CAN_SDORead", 0, kStatus, CLM, ""}, {"CAN_SDORead", 1, kStatus, CLM, ""}}},
        {"check without reset", faulted,
         [](McInfo* i, SystemInfo*, int64_t) { uint8_t ok; return mc_ccl_check_amplifier(i, kZ, 0, &ok); },
         {{"CAN_SDORead", 0, kStatus, CLM, ""}, {"CAN_SDORead", 1, kStatus, CLM, ""}}},
        {"check with reset", faulted,
         [](McInfo* i, SystemInfo*, int64_t) { uint8_t ok; return mc_ccl_check_amplifier(i, kZ, 1, &ok); },
         {{"CAN_SDORead", 0, kStatus, CLM, ""},
          {"CAN_SDORead", 1, kStatus, CLM, ""},
          {"CAN_SDORead", 2, kReset, CLM, ""},
          {"CAN_SDOWrite", 0, kReset, CLM, ""},
          {"CAN_SDOWrite", 1, kReset, CLM, ""},
          {"CAN_SDOWrite", 2, kReset, CLM, ""},
          {"CAN_SDORead", 3, kStatus, CLM, ""},
          {"CAN_SDORead", 4, kStatus, CLM, ""}}},
        {"reset", nothing, [](McInfo* i, SystemInfo*, int64_t) { return mc_ccl_reset_amplifier(i, kZ); },
         {{"CAN_SDORead", 0, kReset, CLM, ""},
          {"CAN_SDOWrite", 0, kReset, CLM, ""},
          {"CAN_SDOWrite", 1, kReset, CLM, ""},
          {"CAN_SDOWrite", 2, kReset, CLM, ""}}},
        {"window", nothing,
         [](McInfo* i, SystemInfo*, int64_t) { int32_t v; return mc_ccl_get_amplifier_position_window(i, kZ, &v); },
         {{"CAN_SDORead", 0, "mc_ccl_get_amplifier_position_window", CLM, ""}}},
        {"following error", nothing,
         [](McInfo* i, SystemInfo*, int64_t) { int32_t v; return mc_ccl_get_amplifier_position_error(i, kZ, &v); },
         {{"CAN_SDORead", 0, "mc_ccl_get_amplifier_position_error", CLM, ""}}},
        {"get loop", nothing,
         [](McInfo* i, SystemInfo*, int64_t) { uint8_t v; return mc_ccl_get_closed_loop(i, kZ, &v); },
         {{"CAN_SDORead", 0, "mc_ccl_get_closed_loop", CLM, ""}}},
        {"set loop", nothing, [](McInfo* i, SystemInfo*, int64_t) { return mc_ccl_set_closed_loop(i, kZ, 1); },
         {{"CAN_SDOWrite", 0, kSetLoop, CLM, ""}}},
        {"set Z loop", nothing, [](McInfo*, SystemInfo* s, int64_t) { return mc_ccl_set_z_closed_loop(s, 1); },
         {{"CAN_SDOWrite", 0, kSetLoop, CLM, "mc_ccl_set_z_closed_loop: "}}},
        {"set home OK", nothing, [](McInfo* i, SystemInfo*, int64_t) { return mc_ccl_set_home_ok(i, kZ, 1); },
         {{"CAN_SDOWrite", 0, "can_dmi_reset_home_required", DMI, "mc_ccl_set_home_ok: "}}},
        {"get home OK", nothing, [](McInfo* i, SystemInfo*, int64_t) { uint8_t v; return mc_ccl_get_home_ok(i, kZ, &v); },
         {{"CAN_SDORead", 0, "can_dmi_read_all_status", DMI, "mc_ccl_get_home_ok: "}}},
        {"settle check", nothing,
         [](McInfo* i, SystemInfo*, int64_t now) {
             // Six now() units back, so the check judges at once and makes its loop-off write,
             // window read, error read and loop-on write.
             int64_t start = now - 6;
             uint8_t done;
             return mc_ccl_check_in_position(i, kZ, &start, &done);
         },
         {{"CAN_SDOWrite", 0, kSetLoop, CLM, ""},
          {"CAN_SDORead", 0, "mc_ccl_get_amplifier_position_window", CLM, ""},
          {"CAN_SDORead", 1, "mc_ccl_get_amplifier_position_error", CLM, ""},
          // Switching the loop back on is not reported.
          {"CAN_SDOWrite", 1, kSetLoop, CLM, "", false}}},
        {"init", nothing, [](McInfo* i, SystemInfo*, int64_t) { return mc_ccl_init(i, kZ); },
         {{"CAN_SDORead", 0, "can_dmi_read_all_status", DMI, "mc_ccl_init failed: "},
          {"CAN_SDORead", 1, kStatus, CLM, "mc_ccl_init failed: "},
          {"CAN_SDORead", 2, kStatus, CLM, "mc_ccl_init failed: "},
          {"CAN_SDOWrite", 0, kSetLoop, CLM, "mc_ccl_init failed: "}}},
        {"init with interferometer reset", needs_dmi_reset,
         [](McInfo* i, SystemInfo*, int64_t) { return mc_ccl_init(i, kZ); },
         {{"CAN_SDORead", 0, "can_dmi_read_all_status", DMI, "mc_ccl_init failed: "},
          {"CAN_SDOWrite", 0, "can_dmi_reset", DMI, "mc_ccl_init failed: "},
          {"CAN_SDORead", 1, "can_dmi_reset", DMI, "mc_ccl_init failed: "},
          {"CAN_SDORead", 4, "can_dmi_read_all_status", DMI, "mc_ccl_init failed: "}}},
    };
}

using CclTransferFaults = CclTest;

// Each listed transfer is failed twice, once by an SDO abort and once by a transport timeout. Each
// run uses a freshly started bench with the operation's path prepared.
TEST_F(CclTransferFaults, EveryTransferOfEveryOperationFailsWithItsCodeAndCaller) {
    for (const Operation& op : operations()) {
        for (size_t t = 0; t < op.transfers.size(); ++t) {
            const Transfer& tr = op.transfers[t];
            // The SDO layer's lines name its own read and write functions, not the exports.
            const std::string fn = std::string_view(tr.exportName) == "CAN_SDORead" ? "can_sdo_read2" : "can_sdo_write2";
            for (const bool abort : {true, false}) {
                SCOPED_TRACE(std::string(op.name) + ", transfer " + std::to_string(t) + (abort ? ", abort" : ", transport"));
                bench_.start();
                op.prepare(sim());
                for (McAxis& a : info_->axes) a.cclHomeOk = 1;
                if (abort) {
                    // Arming must succeed, or the run would test nothing; the ASSERT stops the
                    // test at that point.
                    ASSERT_EQ(sim().sdo_abort_later(tr.exportName, tr.skip, CclBench::kAbort), 0);
                } else {
                    ASSERT_EQ(sim().fail_later(tr.exportName, tr.skip, CAN_STATUS_TIMEOUT), 0);
                }
                messages_.clear();
                // An abort yields the caller's own code, CLM or DMI. A transport failure is always
                // ERR_CAN_TIMEOUT.
                const int32_t code = abort ? tr.sdoError : ERR_CAN_TIMEOUT;
                // An unreported transfer still fails and still prints the SDO line checked below,
                // but the operation returns NO_ERROR.
                EXPECT_EQ(op.call(info_, &si_, now()), tr.reported ? code : NO_ERROR);
                // The SDO line names the layer's function, the operation that called it and the
                // code. An abort line also gives the result and the abort code.
                const std::string sdoLine = fn + " called by " + tr.caller + ": err=" + err_name(code) +
                                            (abort ? ", result=0, abortcode=06020000\n" : "\n");
                const std::string text = messages_.text();
                EXPECT_NE(text.find(sdoLine), std::string::npos) << text;
                // An operation with a line of its own prints that prefix followed by the error's
                // name, for example "mc_ccl_init failed: ERR_CAN_TIMEOUT".
                if (*tr.line != '\0') {
                    EXPECT_NE(text.find(std::string(tr.line) + err_name(code) + "\n"), std::string::npos) << text;
                }
                bench_.disarm();
            }
        }
    }
}

}  // namespace
