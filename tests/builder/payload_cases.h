#pragma once
// The payloads that setups are built of where every input must come back: compressed and stored,
// each with no pack, one pack and seventeen.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

struct PayloadCase {
    const char* label;
    bool store;
    int packs;
};

inline void PrintTo(const PayloadCase& c, std::ostream* out) {
    *out << c.label;
}

inline auto PayloadCases() {
    return ::testing::Values(
        PayloadCase{"CompressedNoPacks", false, 0}, PayloadCase{"CompressedOnePack", false, 1},
        PayloadCase{"CompressedSeventeenPacks", false, 17}, PayloadCase{"StoredNoPacks", true, 0},
        PayloadCase{"StoredOnePack", true, 1}, PayloadCase{"StoredSeventeenPacks", true, 17});
}

inline std::string PayloadCaseName(const ::testing::TestParamInfo<PayloadCase>& info) {
    return info.param.label;
}
