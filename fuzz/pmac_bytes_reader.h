// The PMAC board's unsolicited output served from fuzz bytes, one
// character at a time, nothing more once they are used up.
#pragma once

#include <cstdint>
#include <span>

#include "motion/pmac_output.h"

namespace kelm::fuzz {

class PmacBytesReader : public PmacOutputReader {
public:
    explicit PmacBytesReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool ready() override { return at_ < bytes_.size(); }
    bool read_one(char* c) override {
        if (at_ >= bytes_.size()) return false;
        *c = static_cast<char>(bytes_[at_++]);
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace kelm::fuzz
