/*
 * Tests loading vendor libraries by their Windows names. It covers the mapping to Linux file names
 * and the search through KELM_LIB_PATH before the loader's own path. It checks the errno and text
 * reported for missing symbols, missing files and files that are no library, and that keep_loaded
 * survives handle closes and moves. It also drives the demo simulator's control interface, whose
 * presets, injected faults and call log act on the same instance the loaded binding calls. Finally
 * it checks how file versions are read from the numbers after ".so." in a name.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/env.h"
#include "platform/modules.h"
#include "sim/demo/kelm_demo_api.h"
#include "sim/shlib/sim_library.h"
#include "support/test_support.h"

namespace {

using plat::DynamicLibrary;
using plat::LoadError;

// A .dll suffix in any letter case becomes .so, a bare name gains .so, and a name already ending
// in .so stays as is. "lib" goes before the file part only, and backslashes turn into slashes.
TEST(SharedLibraryName, MapsWindowsNames) {
    const struct {
        const char* windows;
        const char* linux;
    } cases[] = {
        {"KelmCANopen.dll", "libKelmCANopen.so"},
        {"PMAC.DLL", "libPMAC.so"},
        {"SEIDrv32.Dll", "libSEIDrv32.so"},
        {"pulsaracq", "libpulsaracq.so"},
        {"libm.so", "libm.so"},
        {"C:\\Program Files\\Px\\PxAcq.dll", "C:/Program Files/Px/libPxAcq.so"},
        {"./drivers/x.dll", "./drivers/libx.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::shared_library_file_name(c.windows), c.linux) << c.windows;
}

TEST(DynamicLibrary, LoadsTheSimulatorByItsWindowsNameThroughKelmLibPath) {
    LoadError error;
    DynamicLibrary lib = DynamicLibrary::open("KelmDemo.dll", &error);
    ASSERT_TRUE(lib.is_open()) << error.text;
    EXPECT_EQ(error.number, 0);
    // file() reports the path where the library was actually found under KELM_LIB_PATH.
    EXPECT_EQ(lib.file(), *plat::get_env("KELM_LIB_PATH") + "/libKelmDemo.so");

    // function<T> returns the export as a pointer of the declared type, or null when it is not
    // found.
    auto open = lib.function<decltype(KDEMO_Open)>("KDEMO_Open", &error);
    ASSERT_NE(open, nullptr);
    int32_t handle = 0;
    EXPECT_EQ(open(2, &handle), KDEMO_OK);
    // Unit 2 yields handle 3, in the same way that unit 0 yields handle 1 in the call log further
    // down.
    EXPECT_EQ(handle, 3);

    EXPECT_EQ(lib.find("KDEMO_Missing", &error), nullptr);
    // A missing export gives ENOSYS, and the text names the symbol that was looked for.
    EXPECT_EQ(error.number, ENOSYS);
    EXPECT_NE(error.text.find("KDEMO_Missing"), std::string::npos) << error.text;
    // Hidden visibility: the simulator's own helpers are not exports.
    EXPECT_EQ(lib.find("_ZN8kelm_sim4coreEv"), nullptr);
}

TEST(DynamicLibrary, AMissingLibraryReportsTheSystemErrorAndTheLoaderText) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv env("KELM_LIB_PATH", dir.path().c_str());
    LoadError error;
    DynamicLibrary lib = DynamicLibrary::open("KelmNoSuchVendor.dll", &error);
    EXPECT_FALSE(lib.is_open());
    EXPECT_EQ(error.number, ENOENT);
    EXPECT_NE(error.text.find("libKelmNoSuchVendor.so"), std::string::npos) << error.text;
    // Looking up a symbol in a library that never opened fails with EBADF.
    EXPECT_EQ(lib.find("anything", &error), nullptr);
    EXPECT_EQ(error.number, EBADF);
}

TEST(DynamicLibrary, AMissingLibrarySaysWhereItWasLookedFor) {
    testing_support::TempDir dir;
    struct Case {
        const char* lib_path;  // null: not set
        std::string start;
    };
    // The text opens by saying where the library was looked for, which depends on whether
    // KELM_LIB_PATH is set, unset or empty.
    const Case cases[] = {
        {dir.path().c_str(), "libKelmNoSuchVendor.so was looked for in KELM_LIB_PATH (" + dir.path() +
                                 "), then on the loader's path: "},
        {nullptr, "libKelmNoSuchVendor.so was looked for on the loader's path, KELM_LIB_PATH not set: "},
        {"", "libKelmNoSuchVendor.so was looked for on the loader's path, KELM_LIB_PATH empty: "},
    };
    for (const Case& c : cases) {
        testing_support::ScopedEnv env("KELM_LIB_PATH", c.lib_path);
        LoadError error;
        EXPECT_FALSE(DynamicLibrary::open("KelmNoSuchVendor.dll", &error).is_open());
        EXPECT_EQ(error.number, ENOENT);
        EXPECT_EQ(error.text.rfind(c.start, 0), 0u) << error.text;
        // The loader's own text follows.
        EXPECT_GT(error.text.size(), c.start.size()) << error.text;
    }
    // A name with a folder part is opened from there only: the loader's text.
    LoadError error;
    // A name with a folder part skips KELM_LIB_PATH, so the text mentions only the mapped
    // libAbsent.so in that folder.
    EXPECT_FALSE(DynamicLibrary::open(dir.file("Absent.dll"), &error).is_open());
    EXPECT_EQ(error.text.find("KELM_LIB_PATH"), std::string::npos) << error.text;
    EXPECT_NE(error.text.find(dir.file("libAbsent.so")), std::string::npos) << error.text;
}

TEST(DynamicLibrary, AFileThatIsNoLibraryIsReportedNotSkipped) {
    testing_support::TempDir dir;
    testing_support::write_file(dir.file("libBroken.so"), "not a shared object\n");
    testing_support::ScopedEnv env("KELM_LIB_PATH", dir.path().c_str());
    LoadError error;
    // A file that is found but cannot be loaded stops the search with ENOEXEC instead of falling
    // through to the loader's path, and the text says where the file was found.
    EXPECT_FALSE(DynamicLibrary::open("Broken.dll", &error).is_open());
    EXPECT_EQ(error.number, ENOEXEC);
    EXPECT_NE(error.text.find("libBroken.so"), std::string::npos) << error.text;
    EXPECT_TRUE(error.text.ends_with(" (the file found through KELM_LIB_PATH)")) << error.text;
}

// A plain library (the simulators themselves are never unloaded).
TEST(DynamicLibrary, AKeptLibraryStaysLoadedAfterItsHandleCloses) {
    const std::string plain = *plat::get_env("KELM_LIB_PATH") + "/plain/KelmPlain.dll";
    const auto loaded = [] {
        const auto modules = plat::loaded_modules();
        return std::any_of(modules.begin(), modules.end(),
                           [](const std::string& m) { return m.ends_with("/libKelmPlain.so"); });
    };
    {
        DynamicLibrary lib = DynamicLibrary::open(plain);
        ASSERT_TRUE(lib.is_open());
        EXPECT_TRUE(loaded());
    }
    // Without keep_loaded, closing the last handle unloads the library.
    EXPECT_FALSE(loaded());  // closed: unloaded
    {
        DynamicLibrary lib = DynamicLibrary::open(plain);
        ASSERT_TRUE(lib.is_open());
        lib.keep_loaded();
        // The keep_loaded request travels with the move, so the library stays mapped after both
        // objects are destroyed.
        DynamicLibrary moved = std::move(lib);
        EXPECT_FALSE(lib.is_open());
        EXPECT_TRUE(moved.is_open());
    }
    EXPECT_TRUE(loaded());
}

// The control interface reaches the same instance the binding uses.
TEST(SimulatorLibrary, PresetsInjectsFaultsAndLogsCalls) {
    kelm_sim::SimulatorLibrary sim("KelmDemo.dll");
    ASSERT_TRUE(sim.is_open()) << sim.error().text;
    // Clears any state left by earlier tests, since the simulator is never unloaded within the
    // process.
    sim.reset();
    DynamicLibrary lib = DynamicLibrary::open("KelmDemo.dll");
    auto open = lib.function<decltype(KDEMO_Open)>("KDEMO_Open");
    auto read = lib.function<decltype(KDEMO_Read)>("KDEMO_Read");
    auto close = lib.function<decltype(KDEMO_Close)>("KDEMO_Close");
    ASSERT_TRUE(open && read && close);

    // A preset needs a known setting and a value that parses as a whole number. A fault needs an
    // existing export and lasts for the given number of calls.
    EXPECT_TRUE(sim.preset("counter", "41"));
    EXPECT_FALSE(sim.preset("counter", "4x"));
    EXPECT_FALSE(sim.preset("colour", "red"));
    EXPECT_TRUE(sim.inject_fault("KDEMO_Read", KDEMO_ERR_DEVICE, 2));
    EXPECT_FALSE(sim.inject_fault("KDEMO_Nothing", 1, 1));

    int32_t handle = 0, value = 0;
    ASSERT_EQ(open(0, &handle), KDEMO_OK);
    // The two faulted reads leave the counter untouched: the third read returns the preset 41 and
    // the fourth returns 42.
    EXPECT_EQ(read(handle, &value), KDEMO_ERR_DEVICE);
    EXPECT_EQ(read(handle, &value), KDEMO_ERR_DEVICE);
    EXPECT_EQ(read(handle, &value), KDEMO_OK);
    EXPECT_EQ(value, 41);
    EXPECT_EQ(read(handle, &value), KDEMO_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(close(handle), KDEMO_OK);
    // A closed handle gives KDEMO_ERR_HANDLE, and an unknown unit gives KDEMO_ERR_UNIT.
    EXPECT_EQ(read(handle, &value), KDEMO_ERR_HANDLE);
    EXPECT_EQ(open(7, &handle), KDEMO_ERR_UNIT);

    // Every call is logged with its argument, faulted and failing calls included, so eight calls
    // give eight lines.
    EXPECT_EQ(sim.call_log(),
              "KDEMO_Open(0)\nKDEMO_Read(1)\nKDEMO_Read(1)\nKDEMO_Read(1)\nKDEMO_Read(1)\n"
              "KDEMO_Close(1)\nKDEMO_Read(1)\nKDEMO_Open(7)\n");
    // reset clears both the log and the preset, so the counter no longer starts at 41.
    sim.reset();
    EXPECT_EQ(sim.call_log(), "");
    ASSERT_EQ(open(1, &handle), KDEMO_OK);
    EXPECT_EQ(read(handle, &value), KDEMO_OK);
    EXPECT_EQ(value, 100);
}

TEST(SimulatorLibrary, AMissingSimulatorIsNotOpen) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv env("KELM_LIB_PATH", dir.path().c_str());
    kelm_sim::SimulatorLibrary sim("KelmDemo.dll");
    EXPECT_FALSE(sim.is_open());
    // A simulator that fails to load reports the loader's ENOENT and has an empty call log.
    EXPECT_EQ(sim.error().number, ENOENT);
    EXPECT_EQ(sim.call_log(), "");
}

}  // namespace

// A shared library's file version is the numbers after ".so." in its name.
TEST(ModuleFileVersion, NumbersAfterSoInTheFileName) {
    // Up to four numeric parts are read, and a fifth is dropped. A non-numeric part ends the list,
    // while a negative part, or one above 4294967295 such as 99999999999, leaves no version at
    // all.
    const struct {
        const char* name;
        int count;
        std::array<uint32_t, 4> parts;
    } cases[] = {
        {"libKelmCANopen.so.3.14.2.7", 4, {3, 14, 2, 7}},
        {"libstdc++.so.6.0.30", 3, {6, 0, 30, 0}},
        {"libx.so.5", 1, {5, 0, 0, 0}},
        {"libx.so.1.2.3.4.5", 4, {1, 2, 3, 4}},
        {"libx.so.2.beta", 1, {2, 0, 0, 0}},
        {"libx.so.", 0, {}},
        {"libx.so", 0, {}},
        {"libx.so.-1", 0, {}},
        {"libx.so.99999999999", 0, {}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::FileVersion v = plat::file_version_from_name(c.name);
        EXPECT_EQ(v.count, c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(v.parts[static_cast<size_t>(i)], c.parts[static_cast<size_t>(i)]);
    }
    // A path that cannot be resolved yields a version with zero parts.
    EXPECT_EQ(plat::module_file_version("/nonexistent/libx.so.1.2").count, 0) << "an unresolvable file has none";
}
