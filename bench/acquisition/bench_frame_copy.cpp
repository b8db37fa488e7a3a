// Speed of frame copies through the acquisition manager, from the grabber
// simulator (library "PxAcq.dll" loaded as an application would).
//
// Part 1: frames of 1024 x 1024 x 2 bytes copied by pl_copy_fb and
// pl_copy_frame, as frames per second. The simulator writes each frame
// itself, pixel by pixel, so the library's own cost is the time of a copy
// minus that of the same read made straight into the simulator; the
// fraction printed is the bandwidth a grabber as fast as memcpy would keep
// with that cost added (goal: at least 80 %).
//
// Part 2: 10 s of continuous acquisition paced at 100 frames per second,
// the application copying every frame with pl_copy_fb while a light-control
// thread copies with time-out 0 every 100 ms; printed: frames copied and
// frames lost (goal: none).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acq_dll.h"
#include "acquisition/frame_buffer.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/frame_grabber.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "sim/shlib/sim_library.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kSide = 1024;
constexpr size_t kFrameBytes = size_t{kSide} * kSide * 2;

constexpr const char* kGrabber =
    "device Bench Grabber 11\nGRAB DATA BUFFERS = 4\n"
    "camera Bench Camera 21\nPIXEL SIZE = 5.5\n"
    "mode 1024x1024 12 bit 31\nMAX USER WIDTH = 1024\nMAX USER HEIGHT = 1024\nDATA RESOLUTION = 12\n"
    "DATA RATE = 100\nDATA INTERLACE = 0\n";

constexpr const char* kCalibration =
    "InstrName               \"Frame Copy Bench\"\n"
    "Mintaka                 08  07  12345\n"
    "Version                 Pulsar  2  Wezen\n"
    "InstrComm               COM3:9600,N,8,1\n"
    "Camera Type             CUSTOM\n"
    "Light                   HeNe  0.632800\n"
    "LLC Range               0  4000  0  90\n"
    "Pifoc                   4711  1.010000  0.012000\n"
    "PifocType               1\n"
    "SysMag                  2.5000  5.0000\n"
    "NomMag                  2.5000  5.0000\n";

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Best processor time of `runs` runs of `body`, in seconds: the machine's
// other work does not count (part 1 runs on one thread).
template <class Body>
double best_of(int runs, Body body) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const std::clock_t start = std::clock();
        body();
        best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

double memcpy_seconds(int frames) {
    std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    return best_of(5, [&] {
               for (int i = 0; i < frames; ++i) {
                   from[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
                   std::memcpy(to.data(), from.data(), kFrameBytes);
               }
           }) /
           frames;
}

// The same read the library makes, straight into the simulator.
double direct_read_seconds(frame_buffer* store, int frames) {
    PxAcqReadBlock block{};
    block.mode = PXACQ_READ_BUFFER;
    block.timeout_ms = 1000;
    block.width = store->stored.width;
    block.height = store->stored.height;
    block.one = 1;
    block.destination = reinterpret_cast<uintptr_t>(store->matrix);
    const AcqDllUse dll;
    return best_of(5, [&] {
               for (int i = 0; i < frames; ++i) acq_read_device(dll, &block);
           }) /
           frames;
}

template <class Copy>
double copy_seconds(int frames, Copy copy) {
    return best_of(5, [&] {
               for (int i = 0; i < frames; ++i)
                   if (copy() != NO_ERROR) std::fprintf(stderr, "copy failed\n");
           }) /
           frames;
}

void report(const char* what, double seconds, double direct, double mem) {
    const double overhead = std::max(0.0, seconds - direct);
    std::printf("%-28s %8.1f frames/s, library's own %7.1f us/frame, %5.1f %% of memcpy's bandwidth kept\n", what,
                1 / seconds, overhead * 1e6, 100 * mem / (mem + overhead));
}

void paced_acquisition(SystemInfo* si, const kelm_sim::SimulatorLibrary& pxacq, frame_buffer* app) {
    pxacq.preset("frame_rate", "100");
    if (pl_set_live(si, true) != NO_ERROR) std::fprintf(stderr, "live viewing failed\n");
    std::atomic<bool> running{true};
    std::atomic<int> lightCopies{0};
    std::atomic<int> lost{0};
    std::thread light([&] {
        frame_buffer mine;
        fb_init(&mine);
        const matrix_window window{0, 0, kSide, kSide};
        fb_alloc(&mine, &window, 1, 2, 12);
        while (running) {
            const int32_t rc = fg_copy_frame(si, &mine, -1, 0);
            if (rc == NO_ERROR) ++lightCopies;
            if (rc == ERR_LOST_FRAME) ++lost;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the light control's period
        }
        fb_free(&mine);
    });
    int appCopies = 0;
    const auto start = Clock::now();
    while (seconds_since(start) < 10) {
        const int32_t rc = fg_copy_fb(si, app);
        if (rc == NO_ERROR) ++appCopies;
        if (rc == ERR_LOST_FRAME) ++lost;
    }
    running = false;
    light.join();
    const double elapsed = seconds_since(start);
    pl_set_live(si, false);
    const std::string log = pxacq.call_log();
    const size_t at = log.rfind("frames ");
    std::printf("paced 100 frames/s for %.1f s: application %d frames, light control %d frames, "
                "lost-frame errors %d (grabber: %s)\n",
                elapsed, appCopies, lightCopies.load(), lost.load(),
                at == std::string::npos ? "?" : log.substr(at, log.find('\n', at) - at).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelm_bench_frame_copy";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bench.cal") << kCalibration;
    setenv("KELM_LIB_PATH", KELM_SIM_DIR, 1);
    setenv("TQ_CONFIG_DIR", dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("PULSARRES", dir.c_str(), 1);

    const kelm_sim::SimulatorLibrary pxacq("PxAcq.dll");
    if (!pxacq.is_open() || !pxacq.preset("scenario_text", kGrabber)) {
        std::fprintf(stderr, "no grabber simulator in %s\n", KELM_SIM_DIR);
        return 1;
    }
    SystemInfo* si = &gl_sys_info[0];
    if (acq_mgrinit(0, (dir / "bench.cal").c_str()) != NO_ERROR || pl_set_live(si, true) != NO_ERROR) {
        std::fprintf(stderr, "acquisition start-up failed\n");
        return 1;
    }
    frame_buffer store;
    fb_init(&store);
    const matrix_window window{0, 0, kSide, kSide};
    if (fb_alloc(&store, &window, 1, 2, 12) != NO_ERROR) return 1;

    const double mem = memcpy_seconds(frames);
    const double direct = direct_read_seconds(&store, frames);
    std::printf("frames of %d x %d x 2 bytes, best processor time of 5 runs of %d\n", kSide, kSide, frames);
    std::printf("%-28s %8.1f frames/s, %6.2f GB/s\n", "memcpy", 1 / mem, kFrameBytes / mem / 1e9);
    std::printf("%-28s %8.1f frames/s (the simulator writing each pixel)\n", "simulator read, direct", 1 / direct);
    report("pl_copy_fb", copy_seconds(frames, [&] { return pl_copy_fb(si, &store); }), direct, mem);
    report("pl_copy_frame (-1, 1 s)", copy_seconds(frames, [&] { return pl_copy_frame(si, &store, -1, 1); }), direct,
           mem);
    paced_acquisition(si, pxacq, &store);

    fb_free(&store);
    acq_mgrclose(si);
    std::filesystem::remove_all(dir);
    return 0;
}
