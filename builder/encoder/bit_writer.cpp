/*
 * Gathers bits at the low end of a 64-bit accumulator and passes the oldest 32 on as a word
 * whenever that many are pending, so fewer than 32 wait between calls and the last ones need a
 * Flush.
 */
#include "builder/encoder/bit_writer.h"

#include <bit>

namespace encoder {

namespace {
constexpr std::uint32_t kWordBits = 32;
}

void BitWriter::Put(std::uint32_t value, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    std::uint64_t mask = (std::uint64_t{1} << count) - 1;
    pending_ = (pending_ << count) | (value & mask);
    pendingBits_ += count;
    if (pendingBits_ >= kWordBits) {
        pendingBits_ -= kWordBits;
        PutWord(static_cast<std::uint32_t>(pending_ >> pendingBits_));
        pending_ &= (std::uint64_t{1} << pendingBits_) - 1;
    }
}

void BitWriter::PutGamma(std::uint32_t value) {
    // Value 5 (binary 101) has its leading one at bit 2, so the loop starts at bit 1 and writes
    // 01, then 10.
    for (int bit = 30 - std::countl_zero(value); bit >= 0; --bit) {
        std::uint32_t data = (value >> bit) & 1;
        std::uint32_t more = bit > 0 ? 1 : 0;
        Put((data << 1) | more, 2);
    }
}

void BitWriter::Flush() {
    if (pendingBits_ == 0) {
        return;
    }
    PutWord(static_cast<std::uint32_t>(pending_ << (kWordBits - pendingBits_)));
    pending_ = 0;
    pendingBits_ = 0;
}

void BitWriter::PutWord(std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        out_.push_back(static_cast<std::uint8_t>(word >> shift));
    }
}

} // namespace encoder
