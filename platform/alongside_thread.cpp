/*
 * start records the creator's processor and allowed set, then creates the thread with an affinity
 * of that set minus the creator's processor. run notes the processors it began with, widens itself
 * back to the full set when restore is true, and calls the body. The thread reaches State through
 * a raw pointer. State is freed only in join, after pthread_join returns, and join also moves the
 * start record into last_start_.
 */
#include "platform/alongside_thread.h"

#include <pthread.h>
#include <sched.h>

#include <utility>

namespace plat {

struct AlongsideThread::State {
    std::function<void()> body;
    cpu_set_t allowed{};   // the creator's processors, given back once started
    bool restore = false;  // started on fewer of them
    pthread_t thread{};
    StartRecord start;
};

namespace {

std::vector<int> processors_of(const cpu_set_t& set) {
    std::vector<int> out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) out.push_back(cpu);
    }
    return out;
}

void* run(void* argument) {
    auto* state = static_cast<AlongsideThread::State*>(argument);
    cpu_set_t now{};
    // This is read before widening, so started_with shows the narrowed set.
    if (::pthread_getaffinity_np(::pthread_self(), sizeof now, &now) == 0) state->start.started_with = processors_of(now);
    if (state->restore) (void)::pthread_setaffinity_np(::pthread_self(), sizeof state->allowed, &state->allowed);
    state->body();
    return nullptr;
}

}  // namespace

AlongsideThread::AlongsideThread() = default;
AlongsideThread::~AlongsideThread() { join(); }

bool AlongsideThread::start(std::function<void()> body) {
    join();
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    // Every processor the creator may use but the one it is on.
    const int here = ::sched_getcpu();
    state->start.creator_processor = here;
    if (here >= 0 && here < CPU_SETSIZE &&
        ::pthread_getaffinity_np(::pthread_self(), sizeof state->allowed, &state->allowed) == 0 &&
        CPU_ISSET(here, &state->allowed)) {
        cpu_set_t others = state->allowed;
        CPU_CLR(here, &others);
        // With only one allowed processor, others is empty, so no affinity is set and restore
        // stays false.
        state->restore =
            CPU_COUNT(&others) > 0 && ::pthread_attr_setaffinity_np(&attributes, sizeof others, &others) == 0;
    }
    const int err = ::pthread_create(&state->thread, &attributes, run, state.get());
    ::pthread_attr_destroy(&attributes);
    // On failure the state is freed here, and state_ stays null from the join above.
    if (err != 0) return false;
    state_ = std::move(state);
    return true;
}

void AlongsideThread::join() {
    if (state_ == nullptr) return;
    ::pthread_join(state_->thread, nullptr);
    last_start_ = std::move(state_->start);
    state_.reset();
}

}  // namespace plat
