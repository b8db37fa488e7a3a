// The behaviour of one simulated serial device: what it answers to the
// bytes it receives, and what it sends on its own. A simulator of a board,
// a wave monitor or a temperature controller is a device model run by
// SerialSimulator, always on the simulator's thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelm::sim {

// Where a device model puts what it sends.
class DeviceOutput {
public:
    virtual ~DeviceOutput() = default;
    // The answer to one request. `request` names it for faults aimed at the
    // reply to one command (the command line, the command's name); replies
    // are counted for faults aimed at the n-th reply. An empty answer sends
    // nothing and counts as no reply.
    virtual void reply(std::string_view request, std::string bytes) = 0;
    // Bytes the device sends now on its own (an echo, an event ahead of an
    // answer); no reply fault touches them.
    virtual void send(std::string bytes) = 0;
    // Bytes the device sends on its own after `delay_ms` of serial time (a
    // report when a move ends).
    virtual void send_later(uint32_t delay_ms, std::string bytes) = 0;
};

class DeviceModel {
public:
    virtual ~DeviceModel() = default;
    // Called with each chunk of bytes as it arrives (a message may come in
    // several chunks: keep what is needed).
    virtual void receive(std::span<const uint8_t> bytes, DeviceOutput& out) = 0;
    // Called on the device's own schedule (SerialSimulator::start_ticks) or
    // when a test asks (tick_now): a streaming device sends its next output.
    virtual void tick(DeviceOutput& /*out*/) {}
};

// A device that speaks in lines: received bytes are split after each
// `terminator` (and `trailer` more bytes, a block check that follows the
// terminator in some protocols); each line, terminator and trailer
// included, is answered by answer(), and the answer goes out as the reply
// to that line. With `echo` every received byte is sent back first, as a
// terminal device does.
class LineDevice : public DeviceModel {
public:
    explicit LineDevice(std::string terminator = "\r", bool echo = false, std::size_t trailer = 0)
        : terminator_(std::move(terminator)), echo_(echo), trailer_(trailer) {}

    void receive(std::span<const uint8_t> bytes, DeviceOutput& out) final;

    // Bytes received after the last whole line.
    const std::string& pending() const { return pending_; }

protected:
    // The answer to `line`; empty for none. `out` takes anything else the
    // device sends meanwhile or later.
    virtual std::string answer(std::string_view line, DeviceOutput& out) = 0;
    // The name of `line` for faults aimed at its reply: the line without its
    // terminator and trailer unless a device names its commands otherwise.
    virtual std::string request_name(std::string_view line) const;

    const std::string& terminator() const { return terminator_; }

private:
    std::string terminator_;
    bool echo_;
    std::size_t trailer_;
    std::string pending_;
};

// Answers every byte with itself.
class EchoDevice final : public DeviceModel {
public:
    void receive(std::span<const uint8_t> bytes, DeviceOutput& out) override {
        out.reply(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

}  // namespace kelm::sim
