// A thread meant to run alongside its creator from its first instruction:
// it starts on another processor than the creator's (when the creator may
// use more than one) and may then run on any processor the creator may.
// Left to itself, the scheduler often starts a new thread on its creator's
// processor and moves one of the two only milliseconds later, which a short
// job split between two threads feels. For work on the processor only: it
// takes no part in a virtual clock (thread.h does).
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace plat {

// A thread that starts on another processor than its creator's.
class AlongsideThread {
public:
    // No thread yet.
    AlongsideThread();
    // Joins a thread that was not joined yet.
    ~AlongsideThread();
    AlongsideThread(const AlongsideThread&) = delete;
    AlongsideThread& operator=(const AlongsideThread&) = delete;

    // Starts a thread running `body` (after joining an earlier one); false
    // when no thread could be started.
    bool start(std::function<void()> body);
    // Waits for the body to end.
    void join();
    // True while a started thread was not joined yet.
    bool joinable() const { return state_ != nullptr; }

    // How the last thread joined was started: the processor its creator
    // was on (-1: not known) and the processors the thread might run on
    // when it began, before it was given all of its creator's.
    struct StartRecord {
        int creator_processor = -1;      // -1: not known
        std::vector<int> started_with;  // the processors it might run on at first
    };
    // How the last thread joined was started.
    const StartRecord& last_start() const { return last_start_; }

    struct State;

private:
    std::unique_ptr<State> state_;
    StartRecord last_start_;
};

}  // namespace plat
