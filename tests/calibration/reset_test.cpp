/*
 * Exercises the slot reset (sb_resetCal), the slot release (sb_release), the sub-records created
 * on demand by the sb_need_* calls, the global slot table, the handle test and the per-slot locks.
 * Reset is expected to do four things: empty the configuration texts, restore numeric defaults,
 * discard the sub-records a calibration file fills, and return configuration-dependent run-time
 * state to its start values. It must also keep pifoc and wave-generator records, plus fields an
 * earlier read may have left. Release is expected to run the registered hooks once, free every
 * owned allocation, and leave the slot zeroed with every handle closed rather than at the reset's
 * defaults.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/slot_lock.h"
#include "platform/descriptor.h"
#include "support/test_support.h"
#include "util/memhooks.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// A slot in its start-up state that frees what it owns.
struct Slot : ::testing::Test {
    // Value-initialised, so numbers are zero and pointers null, the same start-up state SbSlots
    // expects of the global slots.
    SystemInfo si{};
    // Runs whatever the test's outcome, so records made by sb_need_* and texts set during a test
    // are freed before the next one; releasing a slot that owns nothing is harmless.
    void TearDown() override { sb_release(&si); }
};

// Every text set here must come back empty, except rampConfigFile, which reset gives the name
// "rampcfg.txt" rather than clearing it.
TEST_F(Slot, EmptiesTextsAndRestoresTheRampConfigurationName) {
    si.instrName.set("lab");
    si.instrComm.set("COM1");
    for (CalText& f : si.cameraFiles) f.set("cam");
    si.badPixelFile.set("bp.dat");
    si.motionCtrl[1].set("dev");
    si.posInstrArg[0].set("p");
    si.tempSensorArg.set("t");
    si.llcInstrComm.set("l");
    si.pendentMenu.set("m");
    si.axisComp[7].set("z.cmp");
    si.absWaveMeterArg.set("a");
    si.rampConfigFile.set("other.txt");
    sb_resetCal(&si);
    // Array fields are checked through one element each (cameraFiles[5], motionCtrl[1],
    // axisComp[7]), although every camera file was set.
    for (const CalText* t : {&si.instrName, &si.instrComm, &si.cameraFiles[5], &si.badPixelFile,
                             &si.motionCtrl[1], &si.posInstrArg[0], &si.tempSensorArg, &si.llcInstrComm,
                             &si.pendentMenu, &si.axisComp[7], &si.absWaveMeterArg}) {
        EXPECT_TRUE(t->empty());
    }
    EXPECT_EQ(si.rampConfigFile.view(), "rampcfg.txt");
}

TEST_F(Slot, GivesTheNumbersTheirDefaults) {
    // Fills every byte before `ramps` with 0x5A so each calibration number starts as nonzero
    // garbage that reset must overwrite. The pointers, calFilePath and calFd are then set back by
    // hand so that reset and TearDown never follow or free garbage; this must come after the fill.
    std::memset(static_cast<void*>(&si), 0x5A, offsetof(SystemInfo, ramps));  // garbage in the calibration part
    si.calFilePath.clear();
    si.calFd = 0;
    si.pifocInfo = nullptr;
    si.motionCtrlInfo = nullptr;
    si.ftpInfo = nullptr;
    si.canInfo = nullptr;
    for (PidVals*& p : si.pidVals) p = nullptr;
    si.dynWaveGen = nullptr;
    si.encZoom = nullptr;
    sb_resetCal(&si);

    EXPECT_EQ(si.lightType, 1);
    EXPECT_DOUBLE_EQ(si.wavelength[0], 632.8e-9);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(si.bandwidth[i], 0.0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(si.wavelength[i], 0.0);
    EXPECT_EQ(si.llcTarget, 150);
    EXPECT_EQ(si.turret2, 5);
    EXPECT_EQ(si.sleepTimeout, 14400);
    EXPECT_EQ(si.diffDiskFraction, 0.85f);
    EXPECT_EQ(si.diffDiskRate, -1.0f);
    EXPECT_EQ(si.pztPwr, -1);
    for (const PixelXY& p : si.badPixels) {
        EXPECT_EQ(p.x, -1);
        EXPECT_EQ(p.y, -1);
    }
    EXPECT_EQ(si.llcChannel[0].config, 1);
    EXPECT_EQ(si.llcChannel[1].config, 0);
    EXPECT_EQ(si.llcChannel[1].freq, 35000);
    EXPECT_EQ(si.llcChannel[1].alignModePct, 100.0f);
    // Six on/off defaults are checked by their sum; if each holds zero or one, a sum of 6 means
    // every one is on.
    EXPECT_EQ(si.pzt + si.laps + si.wand + si.zoomUsed + si.dualBrushMotor + si.focusNdw, 6);
    EXPECT_EQ(si.ringSpot, 0);
    EXPECT_EQ(si.cameraPll, 1);
    EXPECT_EQ(si.scanCal[1], 1.0);
    EXPECT_EQ(si.zAxisBacklash, 5.0);
    EXPECT_EQ(si.wmTuneRange[0], 0.0);
    // Only infinity is checked, not its sign: the upper end of the tune range and rate has no
    // finite limit after reset.
    EXPECT_TRUE(std::isinf(si.wmTuneRange[1]));
    EXPECT_TRUE(std::isinf(si.wmTuneRate[1]));
    EXPECT_EQ(si.wmMaxBuckets, 1900);
    // 2147483647 is the largest int32_t value.
    EXPECT_EQ(si.wmMaxBytes, 2147483647);
    // Every SDC entry gets float max in c1 and c6 and zero in c8.
    for (const SdcCalEntry& e : si.sdcCal) {
        EXPECT_EQ(e.c1, std::numeric_limits<float>::max());
        EXPECT_EQ(e.c6, std::numeric_limits<float>::max());
        EXPECT_EQ(e.c8, 0.0);
    }
    // These fields have no named default, yet reset must leave them zero rather than 0x5A garbage.
    EXPECT_EQ(si.encodedRadiusScale.given, 0);
    EXPECT_EQ(si.intfRadiusScale.c, 0.0);
    EXPECT_EQ(si.cameraTrans[14].dy, 0);
    EXPECT_EQ(si.magCount, 0);
    EXPECT_EQ(si.nomMag[14], 0.0);
}

// The CAN, PID, FTP and zoom-encoder records, including the nested lists allocated below, must be
// freed and nulled by reset. The pifoc record keeps its id and the wave generator keeps its
// buffers.
TEST_F(Slot, DiscardsTheFileSubRecordsButKeepsPifocAndWaveGenerator) {
    ASSERT_NE(sb_need_can_info(si), nullptr);
    ASSERT_NE(sb_need_pid_vals(si, 0), nullptr);
    ASSERT_NE(sb_need_pid_vals(si, 7), nullptr);
    ASSERT_NE(sb_need_ftp_info(si), nullptr);
    // Nested allocations inside a sub-record; freeing the record must free them too, or leak
    // checking reports them.
    si.ftpInfo->materials.list = static_cast<MaterialSpec*>(gl_mem_calloc(5, sizeof(MaterialSpec)));
    ASSERT_NE(sb_need_enc_zoom(si), nullptr);
    si.encZoom->run.table = static_cast<ZoomCalPoint*>(gl_mem_calloc(2, sizeof(ZoomCalPoint)));
    ASSERT_NE(sb_need_pifoc_info(si), nullptr);
    si.pifocInfo->id = 77;
    ASSERT_NE(sb_need_dyn_wave_gen(si), nullptr);
    si.dynWaveGen->buffers[2] = gl_mem_alloc(16);

    sb_resetCal(&si);
    EXPECT_EQ(si.canInfo, nullptr);
    for (PidVals* p : si.pidVals) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(si.ftpInfo, nullptr);
    EXPECT_EQ(si.encZoom, nullptr);
    ASSERT_NE(si.pifocInfo, nullptr);
    EXPECT_EQ(si.pifocInfo->id, 77);
    ASSERT_NE(si.dynWaveGen, nullptr);
    EXPECT_NE(si.dynWaveGen->buffers[2], nullptr);
}

// The first reset gives defaults; everything set between the two resets must survive the second,
// including calFilePath and calFileDigit.
TEST_F(Slot, KeepsTheFieldsAFileMayLeaveFromAnEarlierRead) {
    sb_resetCal(&si);
    si.rFlag = 1;
    si.instrBdVersion = 12;
    si.llcChannel[0].avgCurLimit[1] = 500;
    si.llcChannel[1].fwdVoltage[0] = 9000;
    si.customCamera[9] = 1;
    si.cameraSplitArg = 4;
    si.wmComm.set("COM3");
    si.wmSysGain = 2.5f;
    si.calFilePath.set("/cfg/LAB.0");
    si.calFileDigit = 3;
    sb_resetCal(&si);
    EXPECT_EQ(si.rFlag, 1);
    EXPECT_EQ(si.instrBdVersion, 12);
    EXPECT_EQ(si.llcChannel[0].avgCurLimit[1], 500);
    EXPECT_EQ(si.llcChannel[1].fwdVoltage[0], 9000);
    EXPECT_EQ(si.customCamera[9], 1);
    EXPECT_EQ(si.cameraSplitArg, 4);
    EXPECT_EQ(si.wmComm.view(), "COM3");
    EXPECT_EQ(si.wmSysGain, 2.5f);
    EXPECT_EQ(si.calFilePath.view(), "/cfg/LAB.0");
    EXPECT_EQ(si.calFileDigit, 3);
}

// Counts calls so tests can check that reset and release invoke the ramp set's release callback
// exactly once.
int g_released = 0;
void release_ramps(RampState& ramps) {
    ++g_released;
    gl_mem_free(ramps.set);
}

// Reset must call ramps.releaseSet once and then clear the set and count. It also sets every
// magRamp entry to -2, not only the one changed, clears the wave-monitor calibration, and frees
// the bad-pixel table with its nested pixel data. posInstr gets its defaults again, while instr
// and acq are left alone.
TEST_F(Slot, ResetsTheRunTimeStateThatDependsOnTheConfiguration) {
    si.ramps.set = static_cast<rr_ramp_t*>(gl_mem_alloc(32));
    si.ramps.count = 3;
    si.ramps.releaseSet = release_ramps;
    si.ramps.magRamp[4] = 2;
    si.wm.wmCalKind = 0x10000000;
    si.wm.wmCalibrated = 1;
    si.badPixelTable.sections = static_cast<BadPixelSection*>(gl_mem_calloc(2, sizeof(BadPixelSection)));
    si.badPixelTable.count = 2;
    si.badPixelTable.sections[1].pixels.data = static_cast<BadPixel*>(gl_mem_calloc(4, sizeof(BadPixel)));
    si.posInstr.piReady = 1;
    si.posInstr.piPosition = 3.5;
    si.instr.instrOn = 1;
    si.acq.acqOpen = 1;

    g_released = 0;
    sb_resetCal(&si);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(si.ramps.set, nullptr);
    EXPECT_EQ(si.ramps.count, 0);
    for (int32_t index : si.ramps.magRamp) EXPECT_EQ(index, -2);
    EXPECT_EQ(si.wm.wmCalKind, 0);
    EXPECT_EQ(si.wm.wmCalibrated, 0);
    EXPECT_EQ(si.badPixelTable.sections, nullptr);
    EXPECT_EQ(si.badPixelTable.count, 0);
    EXPECT_EQ(si.posInstr.piWaveCode, 24);
    EXPECT_EQ(si.posInstr.piIndex, 1.0002714);
    EXPECT_EQ(si.posInstr.piCheckJump, 1);
    EXPECT_EQ(si.posInstr.piValid, 1);
    EXPECT_EQ(si.posInstr.piReady, 0);
    EXPECT_EQ(si.posInstr.piPosition, 0.0);
    // Switch-on state and acquisition bookkeeping belong to their owners.
    EXPECT_EQ(si.instr.instrOn, 1);
    EXPECT_EQ(si.acq.acqOpen, 1);
}

// On a zeroed slot, reset sets piHandle to the closed value (0 is not an issued handle, per
// SbHandles). A handle that is open, such as 42, must come through a second reset unchanged.
TEST_F(Slot, PositionInstrumentHandleIsClosedOnceAndAnOpenOneSurvives) {
    sb_resetCal(&si);
    EXPECT_EQ(si.posInstr.piHandle, kSysInfoClosedHandle);
    si.posInstr.piHandle = 42;
    sb_resetCal(&si);
    EXPECT_EQ(si.posInstr.piHandle, 42);
}

// A null slot is returned as null rather than dereferenced.
TEST(SbResetCal, NullStaysNull) { EXPECT_EQ(sb_resetCal(nullptr), nullptr); }

// sb_slot maps each index in [0, kSysInfoSlots) to gl_sys_info and gives null outside it, as -1
// and 4 show. Every global slot starts empty, with lightType 0 and boardPort already closed.
TEST(SbSlots, FourSlotsZeroWithClosedHandlesAtStartUp) {
    for (int32_t i = 0; i < kSysInfoSlots; ++i) {
        ASSERT_EQ(sb_slot(i), &gl_sys_info[i]);
        EXPECT_TRUE(sb_slot(i)->calFilePath.empty());
        EXPECT_EQ(sb_slot(i)->lightType, 0);
        EXPECT_EQ(sb_slot(i)->link.boardPort, kSysInfoClosedHandle);
    }
    EXPECT_EQ(sb_slot(-1), nullptr);
    EXPECT_EQ(sb_slot(4), nullptr);
}

// Each sb_need_* call creates its record with initial values on first use and returns the existing
// record afterwards. PID records exist only for axes 0 to 7. sb_release frees the wave generator,
// which reset keeps.
TEST(SbSubRecords, NewRecordsCarryTheirInitialValues) {
    SystemInfo si{};
    CanInfo* can = sb_need_can_info(si);
    ASSERT_NE(can, nullptr);
    EXPECT_EQ(can->ipAddress[0], 255);
    EXPECT_EQ(can->macAddress[0], 0xFF);
    EXPECT_EQ(can->zoomCodes[6], -2);
    EXPECT_EQ(can->ledProductId, -1);
    // Same pointer, so a second call neither reallocates nor reinitialises the record.
    EXPECT_EQ(sb_need_can_info(si), can);  // an existing record is kept

    PidVals* pid = sb_need_pid_vals(si, 3);
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->fast.propGain, 700);
    EXPECT_EQ(pid->slow.velFfGain, 15050);
    // Axis 8 and axis -1 lie outside the PID array and yield null rather than a record.
    EXPECT_EQ(sb_need_pid_vals(si, 8), nullptr);
    EXPECT_EQ(sb_need_pid_vals(si, -1), nullptr);

    DynWaveGenInfo* gen = sb_need_dyn_wave_gen(si);
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->first, -1);
    EXPECT_EQ(gen->fourth, -1);

    FtpInfo* ftp = sb_need_ftp_info(si);
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(ftp->materialsFile.view(), "FtpMaterials.txt");
    EXPECT_EQ(ftp->logFile.view(), "FtpLog.txt");
    EXPECT_EQ(ftp->dmiScale, 2.0);
    EXPECT_TRUE(std::isinf(ftp->sys[3]));
    EXPECT_TRUE(std::isinf(ftp->disper[14][9]));
    EXPECT_TRUE(std::isinf(ftp->avgK0[0][0]));
    EXPECT_EQ(ftp->dmiCenter[0].x, 0.0f);
    EXPECT_EQ(ftp->zeroGagePeriod, 1800);
    EXPECT_EQ(ftp->temperaturePeriod, 1800);
    EXPECT_EQ(ftp->temperatureValue, 1.0);
    EXPECT_EQ(ftp->logParam[0], 1000000);
    EXPECT_EQ(ftp->logParam[1], 500000);
    EXPECT_EQ(ftp->materials.allowedMag[2], 1.7);

    sb_release(&si);
    EXPECT_EQ(si.dynWaveGen, nullptr);
}

// --- releasing a slot ---

int g_hook_calls = 0;
// Stands in for a subsystem closing its own port, so the test can see that release ran the hook
// and that the port ends closed.
void count_release(SystemInfo& si) {
    ++g_hook_calls;
    si.instr.llcInstrPort = kSysInfoClosedHandle;  // a subsystem closing its own port
}

// Every sub-record a slot can own, filled; AddressSanitizer reports what a
// release leaves behind.
void fill_every_sub_record(SystemInfo& si) {
    // Reset first so the slot holds defaults; ASSERT_* in this helper only returns from the
    // helper, and the caller goes on.
    sb_resetCal(&si);
    ASSERT_NE(sb_need_pifoc_info(si), nullptr);
    for (int32_t axis = 0; axis < kCalAxes; ++axis) ASSERT_NE(sb_need_pid_vals(si, axis), nullptr);
    ASSERT_NE(sb_need_enc_zoom(si), nullptr);
    si.encZoom->run.table = static_cast<ZoomCalPoint*>(gl_mem_calloc(4, sizeof(ZoomCalPoint)));
    ASSERT_NE(sb_need_dyn_wave_gen(si), nullptr);
    for (void*& buffer : si.dynWaveGen->buffers) buffer = gl_mem_alloc(16);
    ASSERT_NE(sb_need_ftp_info(si), nullptr);
    si.ftpInfo->materials.list = static_cast<MaterialSpec*>(gl_mem_calloc(2, sizeof(MaterialSpec)));
    ASSERT_NE(sb_need_can_info(si), nullptr);
    si.badPixelTable.sections = static_cast<BadPixelSection*>(gl_mem_calloc(1, sizeof(BadPixelSection)));
    si.badPixelTable.count = 1;
    si.ramps.set = static_cast<rr_ramp_t*>(gl_mem_alloc(32));
    si.ramps.releaseSet = release_ramps;
    // Left open so that the closed value seen after release can only come from the hook.
    si.instr.llcInstrPort = 12;
}

// Registering the same hook twice must still give one call per release. The checks run on a global
// slot and a heap slot. After release, lightType is 0 rather than reset's 1, and every handle is
// closed. Nothing here unregisters count_release, so later releases in this process call it too.
TEST(SbRelease, FreesEverythingTheSlotOwnsAndRestoresTheStartUpState) {
    ASSERT_TRUE(sb_add_release_hook(count_release));
    ASSERT_TRUE(sb_add_release_hook(count_release)) << "a second registration is kept once";
    for (SystemInfo* si : {&gl_sys_info[3], new SystemInfo{}}) {
        g_hook_calls = g_released = 0;
        fill_every_sub_record(*si);
        si->instrName.set("bench");
        sb_release(si);
        EXPECT_EQ(g_hook_calls, 1);
        EXPECT_EQ(g_released, 1);
        EXPECT_EQ(si->pifocInfo, nullptr);
        EXPECT_EQ(si->dynWaveGen, nullptr);
        EXPECT_EQ(si->ftpInfo, nullptr);
        EXPECT_EQ(si->ramps.releaseSet, nullptr);
        EXPECT_EQ(si->badPixelTable.count, 0);
        EXPECT_TRUE(si->instrName.empty());
        EXPECT_EQ(si->lightType, 0) << "zero, not the reset's defaults";
        for (int64_t handle : {si->link.boardPort, si->link.wmPort, si->link.tempSensorPort,
                               si->posInstr.piHandle, si->instr.llcInstrPort}) {
            EXPECT_EQ(handle, kSysInfoClosedHandle);
        }
        // The slot is already empty, so this checks that a repeated release does nothing harmful.
        sb_release(si);  // releasing an empty slot is harmless
        // Only the heap slot is deleted; the global slot stays for other tests.
        if (si != &gl_sys_info[3]) delete si;
    }
    sb_release(nullptr);
}

// Release must close calFd and set it to 0, so closing the saved descriptor again has to fail.
TEST(SbRelease, ClosesTheDescriptorLeftInTheSlot) {
    TempDir dir;
    const std::string path = dir.file("held");
    write_file(path, "x");
    SystemInfo si{};
    si.calFd = ::open(path.c_str(), O_RDONLY);
    // Greater than zero, because 0 in calFd means "no descriptor" and release leaves that value.
    ASSERT_GT(si.calFd, 0);
    const int fd = si.calFd;
    sb_release(&si);
    EXPECT_EQ(si.calFd, 0);
    EXPECT_NE(plat::close_descriptor(fd), 0) << "already closed";
}

// Only a handle that was issued counts as open; the closed value and a zero-filled field both
// count as not open.
TEST(SbHandles, OnlyIssuedHandlesCountAsOpen) {
    EXPECT_FALSE(sb_handle_is_open(kSysInfoClosedHandle));
    EXPECT_FALSE(sb_handle_is_open(0)) << "a zero-filled field never finds a slot";
    EXPECT_TRUE(sb_handle_is_open(1));
}

// sb_slot_lock gives the same mutex on every call for one slot, a different one for each slot, and
// a separate one for a local SystemInfo. Holding slot 1's lock must not block try_lock on slot 0.
TEST(SbSlotLock, EachSlotHasItsOwnLock) {
    EXPECT_EQ(&sb_slot_lock(gl_sys_info[2]), &sb_slot_lock(gl_sys_info[2]));
    EXPECT_NE(&sb_slot_lock(gl_sys_info[0]), &sb_slot_lock(gl_sys_info[1]));
    SystemInfo own{};
    EXPECT_NE(&sb_slot_lock(own), &sb_slot_lock(gl_sys_info[3]));
    // Held until the test ends; slot 0 stays lockable meanwhile.
    std::lock_guard guard(sb_slot_lock(gl_sys_info[1]));
    EXPECT_TRUE(sb_slot_lock(gl_sys_info[0]).try_lock());
    sb_slot_lock(gl_sys_info[0]).unlock();
}

}  // namespace
