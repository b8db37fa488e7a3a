#include <gtest/gtest.h>

#include "platform/line_clock.h"
#include "platform/serial_device.h"
#include "support/test_support.h"

namespace {

TEST(SerialDevicePath, MapsPortNamesToDevices) {
    testing_support::ScopedEnv com2("KELM_SERIAL_COM2", "/tmp/pty-for-com2");
    testing_support::ScopedEnv com3("KELM_SERIAL_COM3", nullptr);
    // The alias is set as com4 and found for COM4, so the lookup ignores case.
    plat::set_serial_port_alias("com4", "/tmp/alias-for-com4");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM1", "/dev/ttyS0"},
        {"com12", "/dev/ttyS11"},
        {"\\\\.\\COM10", "/dev/ttyS9"},
        {"COM2", "/tmp/pty-for-com2"},
        {"COM3", "/dev/ttyS2"},
        {"COM4", "/tmp/alias-for-com4"},
        {"COM0", "/dev/COM0"},
        {"COM1x", "/dev/COM1x"},
        {"ttyACM0", "/dev/ttyACM0"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::serial_device_path(c.name), c.path) << c.name;
    // An empty alias clears it, so COM4 falls back to /dev/ttyS3.
    plat::set_serial_port_alias("COM4", "");
    EXPECT_EQ(plat::serial_device_path("COM4"), "/dev/ttyS3");
}

}  // namespace

namespace {

TEST(SerialTime, IsRealTimeUnlessALineClockIsInstalled) {
    const uint64_t real = plat::serial_time_ms();
    EXPECT_EQ(plat::line_clock(), nullptr);
    {
        const plat::ScopedLineClock line;
        EXPECT_EQ(plat::line_clock().get(), &line.clock());
        EXPECT_GE(line.now_ms(), real) << "the line clock starts where serial time stood";
        const uint64_t start = plat::serial_time_ms();
        EXPECT_EQ(start, line.now_ms());
        // Alone on the clock, a pause moves the time at once by its length.
        EXPECT_TRUE(line.clock().pause_ms(10'000, [] { return false; }));
        EXPECT_EQ(plat::serial_time_ms(), start + 10'000);
    }
    EXPECT_EQ(plat::line_clock(), nullptr);
}

TEST(SerialTime, BaudTableHoldsTheRatesOfTheSettingsString) {
    for (uint32_t baud : {150u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        bool found = false;
        for (const auto& b : plat::baud_table()) found = found || b.baud == baud;
        EXPECT_TRUE(found) << baud;
    }
}

}  // namespace
