/*
 * Runs a simulated device on a pseudo-terminal: one thread polls the device end, logs incoming
 * bytes, hands them to the model, and writes the model's output back with the configured delays,
 * byte gaps and aimed faults applied. Each model call goes through drive_model, which collects
 * output in a Collector while model_lock_ is held and writes it only after release, so terminal
 * writes never happen under the model lock. lock_ guards the counters, logs, schedules and fault
 * lists, while write_lock_ keeps writers apart and orders the close on a hang-up. Waiters wake
 * through the generation counter and condition variable, or through the line clock when one is
 * installed; the stop and kick pipes wake the thread's poll.
 */
#include "sim/serial/serial_simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/serial_device.h"

namespace kelm::sim {

namespace {

void fail(const char* what) { throw std::runtime_error(std::string("serial simulator: ") + what); }

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads until the non-blocking pipe is empty, so several kicks queued before the thread woke cost
// one pass and poll stops reporting the pipe ready.
void drain(int fd) {
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

// poll()'s wait until `due_ms` of serial time (0: none); -1 without limit.
int poll_wait(uint64_t due_ms, uint64_t now_ms) {
    if (due_ms == 0) return -1;
    if (due_ms <= now_ms) return 0;
    // With due 1500 and now 1200 the wait is 300 ms; the clamp keeps a far-off due time from
    // overflowing poll's int timeout.
    return static_cast<int>(std::min<uint64_t>(due_ms - now_ms, 0x7FFFFFFF));
}

// Polls `count` descriptors: with a line clock, in waits on it until one is
// ready or `due_ms` (0: none) comes; else in real time. False when polling
// failed.
bool poll_until(plat::LineClock* line, pollfd* p, nfds_t count, uint64_t due_ms, uint64_t now_ms) {
    // An interrupted poll counts as success here; the caller just loops and polls again.
    if (line == nullptr) return ::poll(p, count, poll_wait(due_ms, now_ms)) >= 0 || errno == EINTR;
    bool failed = false;
    // On a line clock poll never blocks; wait_until reruns the check whenever the clock is
    // notified or reaches the deadline, so serial time governs the wait.
    line->wait_until(due_ms == 0 ? plat::NO_LINE_DEADLINE : due_ms, [&] {
        const int n = ::poll(p, count, 0);
        failed = n < 0 && errno != EINTR;
        return n > 0 || failed;
    });
    return !failed;
}

}  // namespace

// Collects what one call of the model sends, for delivery after the model
// is released; later output goes straight to the schedule.
class SerialSimulator::Collector final : public DeviceOutput {
public:
    explicit Collector(SerialSimulator& sim) : sim_(sim) {}
    // Empty replies are dropped here, so they never reach spoil and are neither numbered nor
    // counted.
    void reply(std::string_view request, std::string bytes) override {
        if (!bytes.empty()) items.push_back({true, std::string(request), std::move(bytes)});
    }
    void send(std::string bytes) override {
        if (!bytes.empty()) items.push_back({false, {}, std::move(bytes)});
    }
    // Scheduling goes straight to the simulator because it only queues bytes under lock_ and needs
    // no delivery after the model call.
    void send_later(uint32_t delay_ms, std::string bytes) override { sim_.send_later(delay_ms, std::move(bytes)); }

    std::vector<Item> items;

private:
    SerialSimulator& sim_;
};

SerialSimulator::SerialSimulator(std::unique_ptr<DeviceModel> model)
    : model_(std::move(model)), line_(plat::line_clock()) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The master end is the device's side; grantpt and unlockpt must succeed before the slave name
    // can be opened.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) fail("no terminal name");
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("cannot open the terminal");
    // Raw from the start: bytes must not echo back before the library
    // configures the line.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    // The master is non-blocking so the thread's read and write_all never hang; write_all waits
    // for POLLOUT through poll instead.
    set_nonblocking(master_);
    // Both pipes are non-blocking so kick and the destructor never block on a full pipe and drain
    // ends once it is empty.
    if (::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(kick_, O_CLOEXEC | O_NONBLOCK) != 0) fail("no pipe");

    std::string dir = plat::temp_dir() + "/kelm-serial-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed.
    if (::mkdtemp(dir.data()) == nullptr) fail("no folder for the device name");
    dir_ = dir;
    link_path_ = dir_ + "/tty";
    // The symlink gives the terminal a path that stays fixed for the simulator's lifetime;
    // device_path returns it.
    if (::symlink(name, link_path_.c_str()) != 0) fail("cannot name the device");
    // A participant before it starts, so the time cannot move past its start.
    line_part_ = std::make_unique<plat::LineParticipant>(line_, false);
    // The participant is released when run returns, so the line clock stops waiting on a thread
    // that has ended.
    thread_ = std::thread([this] {
        line_part_->bind();
        run();
        line_part_.reset();
    });
}

// stopping_ is set before the stop byte so a line-clock pause sees it, and the thread is joined
// before any descriptor closes so it never uses a closed one.
SerialSimulator::~SerialSimulator() {
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    const char stop = 1;
    (void)!::write(stop_[1], &stop, 1);
    notify_line();
    if (thread_.joinable()) thread_.join();
    if (!bound_name_.empty()) plat::set_serial_port_alias(bound_name_, "");
    ::unlink(link_path_.c_str());
    ::rmdir(dir_.c_str());
    // master_ is already -1 after a hang-up and is skipped by the check.
    for (int fd : {master_, slave_, stop_[0], stop_[1], kick_[0], kick_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

void SerialSimulator::bind_port_name(std::string_view name) {
    bound_name_ = std::string(name);
    plat::set_serial_port_alias(name, link_path_);
}

LineState SerialSimulator::line_state() const {
    termios t{};
    LineState s;
    // When the settings cannot be read, the defaults come back: baud 0, no XON/XOFF, not raw.
    if (::tcgetattr(slave_, &t) != 0) return s;
    for (const auto& b : plat::baud_table()) {
        // An output speed code missing from the table leaves baud at 0.
        if (b.code == ::cfgetospeed(&t)) s.baud = b.baud;
    }
    s.xon_xoff = (t.c_iflag & (IXON | IXOFF)) != 0;
    s.raw = (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (t.c_oflag & OPOST) == 0 && (t.c_iflag & ICRNL) == 0;
    return s;
}

std::string SerialSimulator::received() const {
    std::lock_guard lock(lock_);
    return received_;
}

void SerialSimulator::clear_received() {
    std::lock_guard lock(lock_);
    received_.clear();
}

// The generation is bumped under lock_ so a wait_until that read the old value sees the change;
// both condition-variable and line-clock waiters are woken.
void SerialSimulator::changed() {
    {
        std::lock_guard lock(lock_);
        ++generation_;
    }
    changed_.notify_all();
    notify_line();
}

void SerialSimulator::notify_line() const {
    if (line_ != nullptr) line_->notify();
}

uint64_t SerialSimulator::now_ms() const { return line_ != nullptr ? line_->now_ms() : plat::serial_time_ms(); }

bool SerialSimulator::stop_requested() const {
    std::lock_guard lock(lock_);
    return stopping_;
}

std::vector<uint64_t> SerialSimulator::sent_byte_times() const {
    std::lock_guard lock(lock_);
    return sent_at_;
}

bool SerialSimulator::wait_until(const std::function<bool()>& ready, uint32_t timeout_ms) const {
    // Every change notifies the line clock, which looks again.
    if (line_ != nullptr) return line_->wait_until(line_->now_ms() + timeout_ms, ready);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(lock_);
            seen = generation_;
        }
        // `ready` may look into the simulator, so it runs without the lock;
        // a change after `seen` wakes the wait below at once.
        if (ready()) return true;
        std::unique_lock lock(lock_);
        // On timeout ready runs once more without the lock, so a condition that became true at the
        // deadline still returns true.
        if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
            lock.unlock();
            return ready();
        }
    }
}

bool SerialSimulator::wait_log(const std::function<bool(std::string_view)>& ready, uint32_t timeout_ms) const {
    return wait_until([&] { return ready(received()); }, timeout_ms);
}

bool SerialSimulator::wait_received(std::size_t bytes, uint32_t timeout_ms) const {
    return wait_log([&](std::string_view log) { return log.size() >= bytes; }, timeout_ms);
}

uint32_t SerialSimulator::replies_sent() const {
    std::lock_guard lock(lock_);
    return replies_;
}

void SerialSimulator::set_silent(bool silent) {
    std::lock_guard lock(lock_);
    silent_ = silent;
}

void SerialSimulator::set_reply_delay_ms(uint32_t ms) {
    std::lock_guard lock(lock_);
    reply_delay_ms_ = ms;
}

void SerialSimulator::set_byte_gap_ms(uint32_t ms) {
    std::lock_guard lock(lock_);
    byte_gap_ms_ = ms;
}

void SerialSimulator::fault_nth_reply(uint32_t n, ReplyFault fault) {
    if (n == 0) return;
    std::lock_guard lock(lock_);
    // The aim is absolute: with reply_count_ 7 and n 2 it targets reply 9, the second one from
    // now, since spoil numbers the next reply 8.
    faults_.push_back({reply_count_ + n, {}, 1, std::move(fault)});
}

void SerialSimulator::fault_reply_to(std::string_view request, ReplyFault fault, uint32_t times) {
    std::lock_guard lock(lock_);
    // Reply number 0 marks the fault as aimed by request prefix; times counts down in spoil.
    faults_.push_back({0, std::string(request), times, std::move(fault)});
}

void SerialSimulator::corrupt_replies(uint32_t count) {
    // Each i targets a distinct absolute reply number, so the next count replies are hit one each.
    for (uint32_t i = 1; i <= count; ++i) fault_nth_reply(i, ReplyFault::corrupt_last());
}

void SerialSimulator::cut_replies(uint32_t count, std::size_t keep) {
    for (uint32_t i = 1; i <= count; ++i) fault_nth_reply(i, ReplyFault::cut(keep));
}

void SerialSimulator::clear_faults() {
    std::lock_guard lock(lock_);
    faults_.clear();
}

void SerialSimulator::send_unsolicited(std::string_view bytes) {
    uint32_t gap = 0;
    {
        std::lock_guard lock(lock_);
        gap = byte_gap_ms_;
    }
    // Runs on the calling thread but still goes through write_lock_ inside write_paced, so it
    // cannot split a reply.
    write_paced(bytes, gap);
}

void SerialSimulator::send_later(uint32_t delay_ms, std::string bytes) {
    {
        std::lock_guard lock(lock_);
        scheduled_.push_back({now_ms() + delay_ms, std::move(bytes)});
    }
    // The kick wakes the thread so it recomputes its poll deadline against the new due time.
    kick();
}

bool SerialSimulator::output_pending() const {
    std::lock_guard lock(lock_);
    // sending_scheduled_ covers the span after an item leaves the list but before all its bytes
    // are written.
    return !scheduled_.empty() || sending_scheduled_;
}

void SerialSimulator::start_ticks(uint32_t period_ms) {
    {
        std::lock_guard lock(lock_);
        // A period of 0 becomes 1, since 0 in tick_period_ms_ means no ticks.
        tick_period_ms_ = std::max<uint32_t>(period_ms, 1);
        next_tick_ms_ = now_ms() + tick_period_ms_;
    }
    kick();
}

void SerialSimulator::stop_ticks() {
    std::lock_guard lock(lock_);
    tick_period_ms_ = 0;
}

void SerialSimulator::tick_now() {
    // Tick output takes the same path as replies to received bytes: collected, then spoiled and
    // paced by deliver.
    drive_model([](DeviceModel& m, DeviceOutput& out) { m.tick(out); });
}

void SerialSimulator::with_model(const std::function<void(DeviceModel&)>& f) {
    std::lock_guard lock(model_lock_);
    f(*model_);
}

void SerialSimulator::hang_up() {
    {
        std::lock_guard lock(lock_);
        hang_up_asked_ = true;
    }
    // Only the thread closes master_; the kick makes it call take_hang_up.
    kick();
    // On a line clock the caller waits as a participant, so that a pause
    // the thread is in may end first.
    if (line_ != nullptr) {
        line_->wait_until(plat::NO_LINE_DEADLINE, [this] { return hung_up(); });
        return;
    }
    std::unique_lock lock(lock_);
    // take_hang_up calls changed after setting hung_up_, which wakes this wait.
    changed_.wait(lock, [this] { return hung_up_; });
}

bool SerialSimulator::hung_up() const {
    std::lock_guard lock(lock_);
    return hung_up_;
}

void SerialSimulator::take_hang_up() {
    {
        std::lock_guard lock(lock_);
        // Kicks for schedules also land here and return early, as do kicks after the line is
        // already down.
        if (!hang_up_asked_ || hung_up_) return;
    }
    {
        // No write is under way from another thread while the end closes.
        std::lock_guard writing(write_lock_);
        ::close(master_);
        // With master_ at -1 poll ignores that entry and write fails, so from here on the device
        // neither reads nor writes.
        master_ = -1;
    }
    {
        std::lock_guard lock(lock_);
        hung_up_ = true;
    }
    changed();
}

void SerialSimulator::kick() {
    const char k = 1;
    (void)!::write(kick_[1], &k, 1);
    // On a line clock the thread's poll does not block, so the clock must be notified for it to
    // look at the pipe.
    notify_line();
}

bool SerialSimulator::pause_ms(uint32_t ms) {
    if (ms == 0) return true;
    if (line_ != nullptr) return line_->pause_ms(ms, [this] { return stop_requested(); });
    pollfd p{stop_[0], POLLIN, 0};
    // A poll result of 0 is a timeout, meaning the whole pause passed; a readable stop pipe or an
    // error ends it early with false.
    return ::poll(&p, 1, static_cast<int>(ms)) == 0;
}

bool SerialSimulator::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            const uint64_t at = now_ms();
            {
                std::lock_guard lock(lock_);
                // Every byte accepted by one write gets the same timestamp.
                sent_at_.insert(sent_at_.end(), static_cast<std::size_t>(n), at);
            }
            // The port's wait for bytes looks again.
            notify_line();
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        // EAGAIN means the terminal's buffer is full; any other error ends the write.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p[2] = {{master_, POLLOUT, 0}, {stop_[0], POLLIN, 0}};
        // Due time 0 waits without limit for room to write or a stop.
        if (!poll_until(line_.get(), p, 2, 0, 0)) return false;
        if (p[1].revents != 0) return false;
    }
    return true;
}

bool SerialSimulator::write_paced(std::string_view bytes, uint32_t gap) {
    // One writer at a time, so that a reply and an output never interleave.
    std::lock_guard lock(write_lock_);
    if (gap == 0) return write_all(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The gap falls between bytes, not before the first: "AB" with gap 10 writes A, pauses 10
        // ms, then writes B.
        if ((i > 0 && !pause_ms(gap)) || !write_all(bytes.substr(i, 1))) return false;
    }
    return true;
}

bool SerialSimulator::spoil(const std::string& request, std::string& bytes, uint32_t& delay, Stall& stall) {
    std::lock_guard lock(lock_);
    // The count rises even for silenced replies, so numbered faults count every reply the model
    // made.
    const uint64_t number = ++reply_count_;
    if (silent_) return false;
    delay = reply_delay_ms_;
    bool dropped = false;
    for (auto it = faults_.begin(); it != faults_.end();) {
        // Numbered faults match only their number; request faults match by prefix while they have
        // uses left.
        const bool aimed = it->reply_number != 0 ? it->reply_number == number
                                                 : request.starts_with(it->request) && it->times > 0;
        if (!aimed) {
            ++it;
            continue;
        }
        const ReplyFault& f = it->fault;
        // Several faults can hit one reply and apply in list order, so cutting then prepending
        // differs from prepending then cutting.
        switch (f.kind) {
            case ReplyFault::Kind::silence: dropped = true; break;
            case ReplyFault::Kind::corrupt_last:
                if (!bytes.empty()) bytes.back() = static_cast<char>(~static_cast<unsigned char>(bytes.back()));
                break;
            case ReplyFault::Kind::cut: bytes.resize(std::min(bytes.size(), f.keep)); break;
            case ReplyFault::Kind::delay: delay += f.delay_ms; break;
            case ReplyFault::Kind::prepend: bytes.insert(0, f.bytes); break;
            case ReplyFault::Kind::replace: bytes = f.bytes; break;
            case ReplyFault::Kind::stall: stall = {f.keep, f.delay_ms}; break;
        }
        if (--it->times == 0) {
            // Numbered faults carry times 1 and are removed after their one use.
            it = faults_.erase(it);
        } else {
            ++it;
        }
    }
    // A reply emptied by cut or replace is dropped like a silenced one and not counted in
    // replies_.
    if (dropped || bytes.empty()) return false;
    ++replies_;
    return true;
}

void SerialSimulator::deliver(std::vector<Item> items) {
    for (Item& item : items) {
        uint32_t delay = 0;
        Stall stall;
        // Only replies pass through spoil; plain sends keep their bytes and get no delay or stall.
        if (item.is_reply && !spoil(item.request, item.bytes, delay, stall)) continue;
        uint32_t gap = 0;
        {
            std::lock_guard lock(lock_);
            gap = byte_gap_ms_;
        }
        const std::string_view bytes = item.bytes;
        // With stall keep 3 and 50 ms, "ABCDEF" goes out as "ABC", a 50 ms pause, then "DEF"; the
        // default stall writes nothing first and pauses 0.
        const std::size_t at = std::min(stall.at, bytes.size());
        if (!pause_ms(delay) || !write_paced(bytes.substr(0, at), gap) || !pause_ms(stall.ms) ||
            !write_paced(bytes.substr(at), gap)) {
            // A failed pause or write means stopping, so the remaining items are abandoned.
            return;
        }
    }
}

void SerialSimulator::drive_model(const std::function<void(DeviceModel&, DeviceOutput&)>& call) {
    Collector out(*this);
    {
        std::lock_guard lock(model_lock_);
        // Only model_lock_ is held here, so the model can call send_later, which takes lock_, and
        // writes happen after release.
        call(*model_, out);
    }
    // The first notice wakes waiters that check model state right after the model handled the
    // bytes.
    changed();
    deliver(std::move(out.items));
    // Replies counted while delivering wake the waiters too.
    changed();
}

// Due scheduled output goes before a due tick; otherwise the earlier pending time is returned:
// scheduled at 900, tick at 700, now 500 gives 700.
uint64_t SerialSimulator::send_due_output() {
    for (;;) {
        const uint64_t now = now_ms();
        std::string bytes;
        bool tick = false;
        uint64_t next = 0;
        uint32_t gap = 0;
        {
            std::lock_guard lock(lock_);
            gap = byte_gap_ms_;
            auto due = std::ranges::min_element(scheduled_, {}, &Scheduled::due_ms);
            if (due != scheduled_.end() && due->due_ms <= now) {
                bytes = std::move(due->bytes);
                scheduled_.erase(due);
                sending_scheduled_ = true;
            } else if (tick_period_ms_ != 0 && next_tick_ms_ <= now) {
                tick = true;
                // The next tick counts from now, not from the missed due time, so late ticks do
                // not pile up.
                next_tick_ms_ = now + tick_period_ms_;
            } else {
                if (due != scheduled_.end()) next = due->due_ms;
                if (tick_period_ms_ != 0 && (next == 0 || next_tick_ms_ < next)) next = next_tick_ms_;
                return next;
            }
        }
        if (tick) {
            tick_now();
        } else {
            // The write runs outside lock_ so waiters and setters are not held up by byte gaps.
            write_paced(bytes, gap);
            {
                std::lock_guard lock(lock_);
                sending_scheduled_ = false;
            }
            changed();
        }
    }
}

void SerialSimulator::run() {
    for (;;) {
        // Due output is sent first so the poll below waits only until the next due time.
        const uint64_t next = send_due_output();
        pollfd p[3] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}, {kick_[0], POLLIN, 0}};
        if (!poll_until(line_.get(), p, 3, next, now_ms())) return;
        // The stop pipe ends the thread even if input is also ready.
        if (p[1].revents != 0) return;
        if (p[2].revents != 0) {
            drain(kick_[0]);
            // A kick means the schedule or a hang-up request changed; the loop then recomputes its
            // deadline.
            take_hang_up();
        }
        if ((p[0].revents & POLLIN) == 0) continue;
        uint8_t buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // A failed or empty read is ignored and the loop polls again.
        if (n <= 0) continue;
        {
            std::lock_guard lock(lock_);
            // Bytes are logged before the model sees them, so the log shows them even when the
            // model gives no reply.
            received_.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        }
        changed();
        const std::span<const uint8_t> bytes(buffer, static_cast<std::size_t>(n));
        // The model gets exactly this read's chunk, which may hold part of a request or several;
        // any buffering is the model's.
        drive_model([&](DeviceModel& m, DeviceOutput& out) { m.receive(bytes, out); });
    }
}

}  // namespace kelm::sim
