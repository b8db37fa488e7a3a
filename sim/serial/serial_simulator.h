// A simulated serial device on a pseudo-terminal. The library opens the
// terminal's device by a stable name (device_path(), or a port name bound
// with bind_port_name); the simulator answers on its own thread through
// its device model, logs every byte it receives and can be told to stay
// silent, reply late, pause between bytes, spoil chosen replies, send bytes
// nobody asked for, or send on a schedule of its own.
//
// Every duration given to the simulator (delays, byte gaps, schedules) is
// serial time (plat::serial_time_ms), the time the library's serial
// time-outs are measured in. A simulator made while a line clock is
// installed (plat::ScopedLineClock) runs on it for its lifetime: its thread
// is a participant, it notifies the clock after each write, and its pauses,
// schedules and the waits for the receive log (wait_until, wait_received)
// are line time, exact whatever the machine's load. Otherwise they are real
// time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/line_clock.h"
#include "sim/serial/device_model.h"

namespace kelm::sim {

// The line settings as the terminal holds them. A pseudo-terminal keeps the
// rate and the line discipline but no character framing (always 8 data
// bits, no parity), so framing is not shown here.
struct LineState {
    uint32_t baud = 0;
    bool xon_xoff = false;
    bool raw = false;  // no echo, no line editing, no translation
};

// What happens to one reply.
struct ReplyFault {
    enum class Kind { silence, corrupt_last, cut, delay, prepend, replace, stall };
    Kind kind = Kind::silence;
    std::size_t keep = 0;   // cut: the bytes kept; stall: the bytes sent before the pause
    uint32_t delay_ms = 0;  // delay: extra wait before the reply; stall: the pause
    std::string bytes;      // prepend: stray bytes ahead of it; replace: the reply sent instead

    static ReplyFault silence() { return {Kind::silence, 0, 0, {}}; }
    // Inverts the last byte: the checksum of a binary packet, the
    // terminator of a text reply.
    static ReplyFault corrupt_last() { return {Kind::corrupt_last, 0, 0, {}}; }
    static ReplyFault cut(std::size_t keep) { return {Kind::cut, keep, 0, {}}; }
    static ReplyFault delay(uint32_t ms) { return {Kind::delay, 0, ms, {}}; }
    static ReplyFault prepend(std::string stray) { return {Kind::prepend, 0, 0, std::move(stray)}; }
    static ReplyFault replace(std::string reply) { return {Kind::replace, 0, 0, std::move(reply)}; }
    // Sends the first `keep` bytes, pauses `ms`, then sends the rest.
    static ReplyFault stall(std::size_t keep, uint32_t ms) { return {Kind::stall, keep, ms, {}}; }
};

class SerialSimulator {
public:
    explicit SerialSimulator(std::unique_ptr<DeviceModel> model);
    ~SerialSimulator();
    SerialSimulator(const SerialSimulator&) = delete;
    SerialSimulator& operator=(const SerialSimulator&) = delete;

    // A path that names the terminal for the simulator's lifetime.
    const std::string& device_path() const { return link_path_; }
    // Makes the library open this simulator for port `name` ("COM1") in
    // this process; undone when the simulator ends.
    void bind_port_name(std::string_view name);

    LineState line_state() const;

    // Everything received so far.
    std::string received() const;
    void clear_received();
    // Waits until `ready()` holds, looking again whenever bytes arrive or
    // the device model has handled them; false after `timeout_ms`.
    bool wait_until(const std::function<bool()>& ready, uint32_t timeout_ms) const;
    // Waits until the receive log satisfies `ready`.
    bool wait_log(const std::function<bool(std::string_view log)>& ready, uint32_t timeout_ms) const;
    bool wait_received(std::size_t bytes, uint32_t timeout_ms) const;
    // Replies sent so far (a silenced or empty reply is not counted).
    uint32_t replies_sent() const;
    // The serial time at which each byte sent so far went out, in order.
    std::vector<uint64_t> sent_byte_times() const;

    // Faults on every reply from now on.
    void set_silent(bool silent);
    void set_reply_delay_ms(uint32_t ms);
    // Pause before every byte the device sends after the first of a reply
    // or of an output.
    void set_byte_gap_ms(uint32_t ms);
    // A fault aimed at the `n`-th reply from now (1: the next one).
    void fault_nth_reply(uint32_t n, ReplyFault fault);
    // A fault aimed at the next `times` replies to requests whose name
    // starts with `request` (see DeviceOutput::reply).
    void fault_reply_to(std::string_view request, ReplyFault fault, uint32_t times = 1);
    // The next `count` replies have their last byte inverted.
    void corrupt_replies(uint32_t count);
    // The next `count` replies are cut to their first `keep` bytes.
    void cut_replies(uint32_t count, std::size_t keep);
    // Drops every fault still waiting for its reply.
    void clear_faults();
    // Pulls the cable: closes the terminal's device end, so that from now
    // on the library's port is hung up (its reads, writes, flushes and line
    // settings fail) and the device neither receives nor sends. Returns once
    // the line is down; for good, the simulator stays down until it ends.
    void hang_up();
    bool hung_up() const;

    // Sends `bytes` now from the calling thread, as the device would on
    // its own.
    void send_unsolicited(std::string_view bytes);
    // Sends `bytes` from the simulator's thread after `delay_ms`; returns at
    // once.
    void send_later(uint32_t delay_ms, std::string bytes);
    // Whether output given to send_later (or DeviceOutput::send_later) is
    // still to go out.
    bool output_pending() const;
    // Calls the model's tick every `period_ms` from now, until stop_ticks.
    void start_ticks(uint32_t period_ms);
    void stop_ticks();
    // Calls the model's tick once now, on the calling thread.
    void tick_now();

    // Runs `f` on the device model with the simulator's thread held off.
    void with_model(const std::function<void(DeviceModel&)>& f);

private:
    struct Item {
        bool is_reply = false;
        std::string request;
        std::string bytes;
    };
    struct Scheduled {
        uint64_t due_ms = 0;
        std::string bytes;
    };
    struct AimedFault {
        uint64_t reply_number = 0;  // 0: aimed by request instead
        std::string request;
        uint32_t times = 0;
        ReplyFault fault;
    };
    class Collector;

    void run();
    // Runs one call of the model and sends what it produced.
    void drive_model(const std::function<void(DeviceModel&, DeviceOutput&)>& call);
    void deliver(std::vector<Item> items);
    // Where a reply pauses inside itself, and for how long.
    struct Stall {
        std::size_t at = 0;
        uint32_t ms = 0;
    };
    // Applies the faults due for the next reply; false when it is dropped.
    bool spoil(const std::string& request, std::string& bytes, uint32_t& delay, Stall& stall);
    // Sends output due by now; the serial time of the next due output or
    // tick (0: none).
    uint64_t send_due_output();
    void changed();
    // Writes all of `bytes` to the terminal, paced by the byte gap; false
    // when stopping.
    bool write_paced(std::string_view bytes, uint32_t gap);
    bool write_all(std::string_view bytes);
    // Pauses `ms` of serial time, unless the simulator is stopped
    // meanwhile; false then.
    bool pause_ms(uint32_t ms);
    void kick();
    // Closes the device end when hang_up asked for it; on the thread.
    void take_hang_up();
    void notify_line() const;
    uint64_t now_ms() const;
    bool stop_requested() const;

    std::unique_ptr<DeviceModel> model_;
    std::shared_ptr<plat::LineClock> line_;  // null: real time
    std::unique_ptr<plat::LineParticipant> line_part_;  // the thread's part in it
    int master_ = -1;  // closed by the thread on a hang-up, under write_lock_
    int slave_ = -1;  // kept open so the terminal outlives the library's close
    int stop_[2] = {-1, -1};
    int kick_[2] = {-1, -1};
    std::string dir_;
    std::string link_path_;
    std::string bound_name_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    uint64_t generation_ = 0;
    std::recursive_mutex model_lock_;
    std::mutex write_lock_;
    std::string received_;
    std::vector<uint64_t> sent_at_;
    uint32_t replies_ = 0;
    uint64_t reply_count_ = 0;  // replies made, spoilt or not
    bool silent_ = false;
    uint32_t reply_delay_ms_ = 0;
    uint32_t byte_gap_ms_ = 0;
    std::vector<AimedFault> faults_;
    std::vector<Scheduled> scheduled_;
    bool sending_scheduled_ = false;
    uint32_t tick_period_ms_ = 0;
    uint64_t next_tick_ms_ = 0;
    bool stopping_ = false;
    bool hang_up_asked_ = false;
    bool hung_up_ = false;
    std::thread thread_;
};

}  // namespace kelm::sim
