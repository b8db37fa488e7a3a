// Measures mapconv and a plain fscanf-per-value converter side by side, as
// whole processes, on generated ASCII data files of about 8, 34 and 134 MB
// with the input in the page cache: wall time, MB/s of ASCII input, CPU
// time, the ratio to the baseline, and peak memory beyond the mapped input,
// for mapconv with one thread and with two.
//
//   bench_convert [repeats]   (default 5; files go to a fresh folder under
//                              the temporary folder, removed at the end)
//   bench_convert --baseline input output   (the fscanf converter, used internally)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "fscanf_baseline.h"
#include "sample_set.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    double seconds;      // wall time
    double cpu_seconds;  // user + system time: steadier when other work shares the cores
    double peak_mib;
    int status;
};

// Runs a program to its end and measures wall time and the child's peak
// resident memory.
RunResult run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {std::chrono::duration<double>(stop - start).count(), secs(usage.ru_utime) + secs(usage.ru_stime),
            usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Median wall time and CPU time of `repeats` runs, the largest peak memory.
// `fresh_output` is removed (and the removal synced) before each run, so
// that every run creates its output anew. The first run also brings the
// input into the page cache.
RunResult median_of(const std::vector<std::string>& args, int repeats, const std::string& fresh_output) {
    std::vector<double> walls;
    std::vector<double> cpus;
    RunResult result{0, 0, 0, 0};
    for (int i = 0; i < repeats; ++i) {
        fs::remove(fresh_output);
        // The removal and the previous run's metadata reach the disk before
        // the clock starts, not during the next run's fsync.
        ::sync();
        const RunResult r = run(args);
        if (r.status != 0) return r;
        walls.push_back(r.seconds);
        cpus.push_back(r.cpu_seconds);
        result.peak_mib = std::max(result.peak_mib, r.peak_mib);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    result.seconds = median(walls);
    result.cpu_seconds = median(cpus);
    return result;
}

struct Size {
    const char* name;
    int16_t width;
    int16_t height;
};

void make_input(const std::string& path, const Size& size) {
    SampleShape shape;
    shape.frames = 4;
    shape.width = size.width;
    shape.height = size.height;
    const SampleSet set(shape);
    if (write_sample_ascii(path.c_str(), 2, set) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[1 << 16];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// The header size a binary file states at offset 6 (big-endian).
size_t header_size(const std::string& bytes) {
    size_t size = 0;
    for (int i = 6; i < 10; ++i) size = size << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--baseline") return fscanf_baseline_convert(argv[2], argv[3]);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // A fresh folder, removed at the end.
    std::string pattern = (fs::temp_directory_path() / "kelm_bench_convert_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder(pattern);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const Size sizes[] = {{"512 x 512", 512, 512}, {"1024 x 1024", 1024, 1024}, {"2048 x 2048", 2048, 2048}};

    std::printf("mapconv against the fscanf-per-value baseline, whole processes, 4 frames + phase, input in the\n"
                "page cache; median of %d runs (baseline: up to 3); peak memory beyond the mapped input\n\n",
                repeats);
    std::printf("%-12s %8s %-9s %9s %9s %8s %9s %12s\n", "size", "MB", "program", "wall ms", "MB/s", "CPU ms",
                "x base", "peak+ MiB");
    // The baseline fills only the fields it scans, so its header differs:
    // the data after the header must be the same, and one thread's file must
    // be two threads' byte for byte.
    bool same_data = true;
    bool same_bytes = true;
    double sizes_mb[3] = {};
    double cpu_s[3] = {};
    int index = 0;
    for (const Size& size : sizes) {
        const std::string input = (folder / "in.asc").string();
        const std::string output = (folder / "out.dat").string();
        const std::string baseline_output = (folder / "baseline.dat").string();
        make_input(input, size);
        const double mb = static_cast<double>(fs::file_size(input)) / 1e6;
        const double input_mib = static_cast<double>(fs::file_size(input)) / (1024.0 * 1024.0);

        const RunResult base =
            median_of({self, "--baseline", input, baseline_output}, std::min(repeats, 3), baseline_output);
        std::printf("%-12s %8.1f %-9s %9.1f %9.1f %8.1f %9s %12s\n", size.name, mb, "fscanf", base.seconds * 1e3,
                    mb / base.seconds, base.cpu_seconds * 1e3, "1.0", "-");
        // Outputs are compared after the runs: the benchmark holds no large
        // data while a run is measured.
        const std::string one_thread_output = (folder / "one_thread.dat").string();
        for (const char* threads : {"1", "2"}) {
            ::setenv("KELM_MAPCONV_THREADS", threads, 1);
            const RunResult r = median_of({MAPCONV_PATH, input, output}, repeats, output);
            if (r.status != 0) {
                std::fprintf(stderr, "mapconv failed with exit code %d\n", r.status);
                return 2;
            }
            if (threads[0] == '1') fs::rename(output, one_thread_output);
            std::printf("%-12s %8.1f mapconv %s %9.1f %9.1f %8.1f %8.1fx %12.1f\n", "", mb, threads,
                        r.seconds * 1e3, mb / r.seconds, r.cpu_seconds * 1e3, base.seconds / r.seconds,
                        r.peak_mib - input_mib);
            if (threads[0] == '1') {
                sizes_mb[index] = mb;
                cpu_s[index] = r.cpu_seconds;
            }
        }
        const std::string one = file_bytes(one_thread_output);
        const std::string base_bytes = file_bytes(baseline_output);
        same_data = same_data && one.size() == base_bytes.size() && one.size() > 834 &&
                    one.compare(header_size(one), std::string::npos, base_bytes, header_size(one)) == 0;
        same_bytes = same_bytes && file_bytes(output) == one;
        ++index;
    }
    ::unsetenv("KELM_MAPCONV_THREADS");
    fs::remove_all(folder);

    std::printf("\ndata after the header identical to the baseline's at every size: %s; "
                "two threads' output identical to one thread's: %s\n",
                same_data ? "yes" : "NO", same_bytes ? "yes" : "NO");
    // What each further MB costs, apart from the fixed cost of a run
    // (start-up, the final fsync).
    std::printf("one thread, MB per CPU second from the first size to the second and from the second to the "
                "third: %.0f, %.0f (equal = linear cost)\n",
                (sizes_mb[1] - sizes_mb[0]) / (cpu_s[1] - cpu_s[0]), (sizes_mb[2] - sizes_mb[1]) / (cpu_s[2] - cpu_s[1]));
    return same_data && same_bytes ? 0 : 1;
}
