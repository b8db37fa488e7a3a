// Cost of one signal in the synchronisation layer when several threads wait
// on different events. Each event wakes only its own waiters, so the cost
// should not grow with the number of threads waiting on other events.
//
// One thread signals the events of `waiters` threads in turn; each waiter,
// woken by its own automatic-reset event, answers on its own answer event.
// A round is two signals. Printed: microseconds per signal for 1 waiter and
// for 8, best of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "kelm/platform/event.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros_per_signal(int waiters, int rounds) {
    std::vector<std::unique_ptr<plat::Event>> go, done;
    for (int i = 0; i < waiters; ++i) {
        go.push_back(std::make_unique<plat::Event>(plat::Event::Reset::automatic));
        done.push_back(std::make_unique<plat::Event>(plat::Event::Reset::automatic));
    }
    plat::Event stop(plat::Event::Reset::manual);
    std::vector<std::thread> threads;
    for (int i = 0; i < waiters; ++i) {
        threads.emplace_back([&, i] {
            for (;;) {
                go[static_cast<size_t>(i)]->wait(plat::WAIT_FOREVER);
                if (stop.is_set()) return;
                done[static_cast<size_t>(i)]->set();
            }
        });
    }
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        const size_t i = static_cast<size_t>(r % waiters);
        go[i]->set();
        done[i]->wait(plat::WAIT_FOREVER);
    }
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    stop.set();
    for (auto& e : go) e->set();
    for (std::thread& t : threads) t.join();
    return elapsed / (2.0 * rounds);
}

double best_of(int runs, int waiters, int rounds) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) best = std::min(best, micros_per_signal(waiters, rounds));
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: bench_sync [rounds]\n");
        return 2;
    }
    for (const int waiters : {1, 8}) {
        std::printf("%d waiting thread%s: %.2f us per signal\n", waiters, waiters == 1 ? "" : "s",
                    best_of(5, waiters, rounds));
    }
    return 0;
}
