#include "builder/encoder/levels.h"

#include <array>
#include <stdexcept>
#include <string>

#include "builder/encoder/encoder.h"

namespace encoder {

namespace {

constexpr std::array<LevelSettings, kMaxLevel - kMinLevel + 1> kLevels{{
    {4, 16, 0, 0},
    {8, 32, 0, 0},
    {8, 32, 1, 16},
    {16, 32, 1, 32},
    {16, 64, 1, 32},
    {16, 64, 2, 32},
    {32, 128, 2, 64},
    {128, 256, 2, 128},
    {512, 1024, 2, 256},
}};

} // namespace

LevelSettings SettingsForLevel(int level) {
    if (level < kMinLevel || level > kMaxLevel)
        throw std::invalid_argument("compression level " + std::to_string(level) + " is outside " +
                                    std::to_string(kMinLevel) + ".." + std::to_string(kMaxLevel));
    return kLevels[static_cast<std::size_t>(level - kMinLevel)];
}

} // namespace encoder
