// Measures the value parser alone, on every instruction set this machine
// has: MB of value text per second of the thread's CPU time (steady when
// other work shares the cores), big-endian output as mapconv uses it.
//
//   bench_parser [megabytes]    (default 64)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "datafile/value_parser.h"

namespace {

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Kinds of values: 12-bit intensities; phases within a million; phases of
// every magnitude with a point without data in 23 (as gen_ascii makes
// them), a third of them longer than eight characters.
enum class Values { Intensities, SmallPhases, AnyPhases };

int64_t next_value(Values kind, std::mt19937& random) {
    const uint32_t r = random();
    switch (kind) {
    case Values::Intensities: return r % 4096;
    case Values::SmallPhases: return static_cast<int32_t>(r % 2000000) - 1000000;
    case Values::AnyPhases: return r % 23 == 7 ? 2147483640 : static_cast<int32_t>(r) >> (random() % 24);
    }
    return 0;
}

// Text as the writer lays it out: values of a measurement, ten to a line.
std::string make_text(Values kind, size_t megabytes, size_t& count) {
    std::mt19937 random(1);
    std::string text;
    count = 0;
    while (text.size() < megabytes * 1000000) {
        text += std::to_string(next_value(kind, random));
        text += ++count % 10 == 0 ? " \r\n" : " ";
    }
    text.append(128, '\0');
    return text;
}

template <typename T>
void measure(const char* what, Values kind, size_t megabytes) {
    size_t count = 0;
    const std::string text = make_text(kind, megabytes, count);
    std::vector<T> out(count);
    const double mb = static_cast<double>(text.size() - 128) / 1e6;
    for (auto parser : kelm::datafile::available_value_parsers()) {
        kelm::datafile::use_value_parser(parser);
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const double start = thread_cpu_seconds();
            const char* end = kelm::datafile::parse_values(text.data(), count, out.data(),
                                                           kelm::datafile::ValueOrder::BigEndian);
            const double seconds = thread_cpu_seconds() - start;
            if (end == nullptr) {
                std::fprintf(stderr, "parse failed\n");
                std::exit(2);
            }
            best = std::min(best, seconds);
        }
        std::printf("%-12s %-9s %8.1f MB  %8.1f ms CPU  %8.0f MB/s  %6.1f ns/value\n", what,
                    kelm::datafile::value_parser_name(parser), mb, best * 1e3, mb / best,
                    best * 1e9 / static_cast<double>(count));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : 64;
    measure<uint16_t>("intensities", Values::Intensities, megabytes);
    measure<int32_t>("phases", Values::SmallPhases, megabytes);
    measure<int32_t>("any phases", Values::AnyPhases, megabytes);
    return 0;
}
