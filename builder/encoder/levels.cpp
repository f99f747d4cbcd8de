#include "builder/encoder/levels.h"

#include "builder/encoder/encoder.h"

#include <array>
#include <stdexcept>
#include <string>

namespace encoder {

namespace {

// Levels 7 to 9 reach far back along the 8-byte chain rather than deep into the 4-byte one: for the
// same number of steps it finds longer matches, and it holds 128 Mi positions rather than 32 Mi:
// copies of 8 to 100 bytes from tens of megabytes back, where similar files lie apart, pay for
// their offsets, and the far blocks are too long for them. A 4-byte chain as long costs level 6
// half as much time again.
// The top level searches a binary tree and prices every path instead of parsing lazily.
constexpr std::uint32_t kLongRing = 1u << 27;
constexpr std::array<LevelSettings, kMaxLevel - kMinLevel + 1> kLevels{{
    {{4, 0}, 16, 0, 0},
    {{8, 0}, 32, 0, 0},
    {{8, 0}, 32, 1, 16},
    {{16, 0}, 32, 1, 32},
    {{16, 0}, 64, 1, 32},
    {{16, 0}, 64, 2, 32},
    {{8, 32}, 128, 2, 64, 0, kLongRing},
    {{16, 64}, 256, 2, 128, 0, kLongRing},
    {{32, 128}, 1024, 2, 256, 0, kLongRing},
    {{0, 0}, 273, 0, 0, 32},
}};

} // namespace

LevelSettings SettingsForLevel(int level) {
    if (level < kMinLevel || level > kMaxLevel) {
        throw std::invalid_argument("compression level " + std::to_string(level) + " is outside " +
                                    std::to_string(kMinLevel) + ".." + std::to_string(kMaxLevel));
    }
    return kLevels[static_cast<std::size_t>(level - kMinLevel)];
}

} // namespace encoder
