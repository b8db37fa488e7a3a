#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/serial_device.h"
#include "support/test_support.h"

namespace {

TEST(SerialDevicePath, MapsPortNamesToDevices) {
    testing_support::ScopedEnv com2("KELM_SERIAL_COM2", "/tmp/pty-for-com2");
    testing_support::ScopedEnv com3("KELM_SERIAL_COM3", nullptr);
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
    plat::set_serial_port_alias("COM4", "");
    EXPECT_EQ(plat::serial_device_path("COM4"), "/dev/ttyS3");
}

}  // namespace

namespace {

TEST(SerialTime, SpeedupShortensRealWaitsAndTimeNeverRunsBack) {
    EXPECT_EQ(plat::serial_speedup(), 1u);
    EXPECT_EQ(plat::serial_to_real_ms(250), 250u);
    {
        const plat::ScopedSerialSpeedup fast(20);
        EXPECT_EQ(plat::serial_speedup(), 20u);
        EXPECT_EQ(plat::serial_to_real_ms(10000), 500u);
        EXPECT_EQ(plat::serial_to_real_ms(1), 1u) << "rounded up: a wait never ends early";
        EXPECT_EQ(plat::serial_to_real_ms(plat::WAIT_FOREVER), plat::WAIT_FOREVER);
        const uint64_t before = plat::serial_time_ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(plat::serial_time_ms() - before, 200u) << "10 ms of real time are at least 200 ms of serial time";
        {
            const plat::ScopedSerialSpeedup nested(1000);
            EXPECT_EQ(plat::serial_speedup(), 1000u);
        }
        EXPECT_EQ(plat::serial_speedup(), 20u) << "the scope restores the speed-up before it";
    }
    EXPECT_EQ(plat::serial_speedup(), 1u);
    uint64_t last = plat::serial_time_ms();
    for (uint32_t speedup : {1000u, 1u, 0u, 50u, 1u}) {
        plat::set_serial_speedup(speedup);
        const uint64_t now = plat::serial_time_ms();
        EXPECT_GE(now, last) << "a change of speed-up never moves serial time back";
        last = now;
    }
    EXPECT_EQ(plat::serial_speedup(), 1u);
}

TEST(SerialTime, BaudTableHoldsTheRatesOfTheSettingsString) {
    for (uint32_t baud : {150u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        bool found = false;
        for (const auto& b : plat::baud_table()) found = found || b.baud == baud;
        EXPECT_TRUE(found) << baud;
    }
}

}  // namespace
