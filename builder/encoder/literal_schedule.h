#pragma once
// Where a stream changes its literal width and base. A 7-bit literal saves a bit wherever the
// literals near it lie within 128 values; a literal-width code costs 9 or 17 bits. The schedule is
// the cheapest sequence of settings over blocks of consecutive literals.
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

struct LiteralSetting {
    std::uint32_t width; // 7 or 8
    std::uint8_t base;   // added to every 7-bit literal
};

// A literal-width code written before the literal of this number, counted from 0 in the order the
// literals are written.
struct LiteralSwitch {
    std::uint64_t literal;
    LiteralSetting setting;
};

// The first switch is at literal 0 and stands for the code that opens every stream; later ones
// change the setting. preferred, a setting that suits every literal, wins every tie.
std::vector<LiteralSwitch> ScheduleLiterals(std::span<const std::uint8_t> literals,
                                            LiteralSetting preferred);

// 7-bit literals with the base that covers every literal, if they lie within 128 values (mod 256)
// and are enough for the saving to pay for the code's base; else 8-bit literals.
LiteralSetting ChooseLiteralRange(std::span<const std::uint8_t> literals);

// Bits of the literal-width code that sets setting.
std::uint32_t LiteralWidthCodeBits(const LiteralSetting& setting);

} // namespace encoder
