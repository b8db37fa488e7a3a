/*
 * Renders an LcdmiConfig and the decoded status records as CRLF-ended "label = value" lines, and
 * turns raw status register bytes into those records. Every renderer builds an Appender over the
 * caller's buffer, so the text is terminated from the start and later lines are dropped once it is
 * full. The status renderers loop over tables of pointers to members, so each table's order is the
 * order of the printed lines.
 */
#include "posinstr/drivers/lcdmi_format.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Width of the longest configuration label ("Filt Cut Freq", "Nom Data Rate": 13 characters), so
// all the equals signs line up.
constexpr int kConfigWidth = 13;
// Width of the longest status labels ("Filter Overflow", "Glitch Detected": 15 characters).
constexpr int kStatusWidth = 15;

// Appends formatted lines to a caller's buffer until it is full.
class Appender {
public:
    // A null buffer counts as size 0, so every add returns at once and used() stays 0. Otherwise
    // the buffer is terminated at once, so a renderer that returns early still leaves an empty
    // string.
    Appender(char* buffer, size_t size) : buffer_(buffer), size_(buffer == nullptr ? 0 : size) {
        if (size_ > 0) buffer_[0] = '\0';
    }

    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // No room for even one character besides the terminator, so nothing is formatted.
        if (used_ + 1 >= size_) return;
        va_list args;
        va_start(args, format);
        // vsnprintf writes at most size_ - used_ bytes, the terminator included, but returns the
        // full length the text would need.
        const int n = std::vsnprintf(buffer_ + used_, size_ - used_, format, args);
        va_end(args);
        if (n < 0) return;
        const size_t room = size_ - used_ - 1;
        // used_ advances only by what actually fit. With size 10, used 5 and an 8-character line,
        // room is 4 and used becomes 9 with the terminator at index 9; the next add then returns
        // at once.
        used_ += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
    }
    // Two-space indent, then the label left-justified and padded to `width`.
    void number(int width, const char* label, int value) { add("  %-*s = %d\r\n", width, label, value); }
    size_t used() const { return used_; }

private:
    char* buffer_;
    size_t size_;
    size_t used_ = 0;
};

// True when bit `n` (0 is the least significant) of `reg` is set.
bool bit(uint8_t reg, int n) { return ((reg >> n) & 1) != 0; }

}  // namespace

size_t lcdmi_format_config(const LcdmiConfig* config, char* buffer, size_t size) {
    Appender out(buffer, size);
    // The Appender is built before the null test, so a null record still yields an empty,
    // terminated buffer and a return of 0.
    if (config == nullptr) return 0;
    out.add("LCDMI configuration:\r\n");
    out.number(kConfigWidth, "Diag Opts", static_cast<int>(config->diagOpts));
    out.number(kConfigWidth, "Prim Chan ID", config->primChanId);
    for (int i = 0; i < LCDMI_CHANNELS; ++i) {
        const LcdmiChannel& c = config->channel[i];
        out.add("  Channel %d:\r\n", i + 1);
        out.number(kConfigWidth, "Chan ID", c.chanId);
        out.number(kConfigWidth, "Disabled", c.disabled);
        out.number(kConfigWidth, "Output Type", c.outputType);
        out.number(kConfigWidth, "Polarity", c.polarity);
        out.number(kConfigWidth, "Resolution", c.resolution);
        out.number(kConfigWidth, "Filt Cut Freq", c.filterCutoff);
        out.number(kConfigWidth, "Nom Data Rate", c.dataRate);
        out.add("  %-*s = %g\r\n", kConfigWidth, "Scale Factor", c.scaleFactor);
        // The precision caps the label at LCDMI_LABEL_MAX characters even if the array holds no
        // terminator.
        out.add("  %-*s = \"%.*s\"\r\n", kConfigWidth, "Label", LCDMI_LABEL_MAX, c.label);
    }
    return out.used();
}

namespace {

struct GeneralField {
    const char* label;
    uint8_t LcdmiGeneralStatus::*field;
};
// Pairs a printed label with the flag it shows; s->*f.field reads that member, and the uint8_t is
// promoted to int for %d.
constexpr GeneralField kGeneralFields[] = {
    {"Int Pending", &LcdmiGeneralStatus::intPending}, {"DLL0 Locked", &LcdmiGeneralStatus::dll0Locked},
    {"DLL1 Locked", &LcdmiGeneralStatus::dll1Locked}, {"PLL Locked", &LcdmiGeneralStatus::pllLocked},
    {"Ref Present", &LcdmiGeneralStatus::refPresent}, {"PLL Error", &LcdmiGeneralStatus::pllError},
    {"Meas Error", &LcdmiGeneralStatus::measError},
};

struct ChannelField {
    const char* label;
    uint8_t LcdmiChannelStatus::*field;
};
constexpr ChannelField kChannelFields[] = {
    {"Disabled", &LcdmiChannelStatus::disabled},
    {"PLL Error", &LcdmiChannelStatus::pllError},
    {"Velocity Error", &LcdmiChannelStatus::velocityError},
    {"Filter Overflow", &LcdmiChannelStatus::filterOverflow},
    {"Glitch Detected", &LcdmiChannelStatus::glitchDetected},
    {"Meas Sig Lost", &LcdmiChannelStatus::measSigLost},
    {"Ref Sig Lost", &LcdmiChannelStatus::refSigLost},
    {"Phase Overflow", &LcdmiChannelStatus::phaseOverflow},
};

}  // namespace

size_t lcdmi_format_general_status(const LcdmiGeneralStatus* s, char* buffer, size_t size) {
    Appender out(buffer, size);
    if (s == nullptr) return 0;
    for (const GeneralField& f : kGeneralFields) out.number(kStatusWidth, f.label, s->*f.field);
    return out.used();
}

size_t lcdmi_format_channel_status(const LcdmiChannelStatus* s, char* buffer, size_t size) {
    Appender out(buffer, size);
    if (s == nullptr) return 0;
    out.number(kStatusWidth, "Chan ID", s->chanId);
    for (const ChannelField& f : kChannelFields) out.number(kStatusWidth, f.label, s->*f.field);
    out.number(kStatusWidth, "Sig Strength", s->sigStrength);
    return out.used();
}

// Members are filled in declaration order: intPending from bit 7, then bits 5, 4, 3, 2, 1, 0; bit
// 6 is not decoded. For example, 0x88 gives intPending 1 and pllLocked 1, with every other flag 0.
LcdmiGeneralStatus lcdmi_decode_general_status(uint8_t reg) {
    return {bit(reg, 7), bit(reg, 5), bit(reg, 4), bit(reg, 3), bit(reg, 2), bit(reg, 1), bit(reg, 0)};
}

// Bits 7 to 1 fill pllError through phaseOverflow in order, and bit 0 is not decoded. `disabled`
// and `sigStrength` are copied in unchanged, so the caller decides which strength the record
// keeps.
LcdmiChannelStatus lcdmi_decode_channel_status(int32_t chanId, uint8_t disabled, uint8_t reg, uint16_t sigStrength) {
    return {chanId,       disabled,     bit(reg, 7), bit(reg, 6), bit(reg, 5), bit(reg, 4),
            bit(reg, 3), bit(reg, 2), bit(reg, 1), sigStrength};
}
