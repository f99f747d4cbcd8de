#pragma once
// What each compression level spends on searching and parsing.
#include "builder/encoder/match_finder.h"

#include <cstdint>

namespace encoder {

// Every field bounds the work per position by a constant, so each level encodes in time linear in
// the input's size.
struct LevelSettings {
    ChainDepths chainDepths;  // hash-chain steps per search
    std::uint32_t niceLength; // a match this long is taken without looking further
    std::uint32_t lazySteps;  // following positions tried before a match is taken
    std::uint32_t lazyCutoff; // a match this long is taken without trying the following positions
    std::uint32_t treeDepth =
        0; // above 0: binary-tree nodes visited per search, for the optimal parse
    // Above the usual ring: the positions the lazy search's 8-byte chain holds.
    std::uint32_t farRing = 0;
};

// Settings of a level in kMinLevel..kMaxLevel; throws std::invalid_argument otherwise.
LevelSettings SettingsForLevel(int level);

} // namespace encoder
