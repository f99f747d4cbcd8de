#pragma once
// Deterministic inputs of the shapes an installer payload has, for the encoder's tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace encoder_test {

using Bytes = std::vector<std::uint8_t>;

enum class Shape {
    Random,      // incompressible
    Runs,        // runs of one byte value, 1 to 300 long
    Text,        // words and punctuation, as in documentation
    Table,       // fixed-size records with counters and small fields
    Zeros,       // nothing but zero bytes
    NarrowRange, // bytes from a 100-value range that does not start at 0
    Mixed,       // text, random data, tables and zeros, with far repeats
    FarCopies,   // random data, then 16-byte pieces of it from anywhere in it
    FewLetters,  // random letters of an 8-letter alphabet: every 4-byte prefix recurs all over
};

std::string ShapeName(Shape shape);

// size bytes of the shape; the same arguments give the same bytes.
Bytes MakeInput(Shape shape, std::size_t size, std::uint32_t seed = 1);

// Random filler with copies of a random 12-byte chunk at exactly each of the distances, so that
// matches fall on both sides of the format's length-bonus thresholds.
Bytes RepeatsAtDistances(const std::vector<std::uint32_t>& distances);

// The content of a file, or nullopt when it cannot be read.
std::optional<Bytes> ReadFile(const std::string& path);

} // namespace encoder_test
