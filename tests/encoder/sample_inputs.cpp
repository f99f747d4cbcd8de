/*
 * Builds byte vectors for the encoder tests. MakeInput seeds one mt19937 and passes it by
 * reference to the helper chosen by the shape, so the draws of a call depend on its seed alone.
 * Mixed calls back into MakeInput for its parts, with seeds drawn from its own generator. Helpers
 * that append whole pieces overshoot the size and then cut the end off. RepeatsAtDistances works
 * from a fixed seed, while ReadFile takes its bytes from disk.
 */
#include "tests/encoder/sample_inputs.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>

namespace encoder_test {

namespace {

constexpr std::array<const char*, 24> kWords = {
    "the",     "setup", "installer", "writes", "files",   "into", "a",       "directory",
    "of",      "its",   "own",       "and",    "removes", "them", "again",   "when",
    "program", "ends",  "with",      "exit",   "code",    "zero", "payload", "resource"};

Bytes RandomBytes(std::size_t size, std::mt19937& random) {
    Bytes out(size);
    // The distribution draws int because the standard does not allow an 8-bit type as its
    // parameter; the lambda narrows the result.
    std::uniform_int_distribution<int> byte(0, 255);
    std::generate(out.begin(), out.end(), [&] { return static_cast<std::uint8_t>(byte(random)); });
    return out;
}

Bytes Runs(std::size_t size, std::mt19937& random) {
    Bytes out;
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(1, 300);
    while (out.size() < size) {
        // The minimum trims the last run to the room left, so the size comes out exact without a
        // resize. Two neighbouring runs may draw the same value and join into one longer than 300.
        out.insert(out.end(), std::min(length(random), size - out.size()),
                   static_cast<std::uint8_t>(byte(random)));
    }
    return out;
}

Bytes Text(std::size_t size, std::mt19937& random) {
    Bytes out;
    std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<int> punctuation(0, 11);
    while (out.size() < size) {
        std::string piece = kWords[word(random)];
        int mark = punctuation(random);
        // Of the 12 equally likely marks, 0 ends a sentence, 1 gives a comma and the other ten
        // give a plain space.
        piece += mark == 0 ? ".\n" : mark == 1 ? ", " : " ";
        out.insert(out.end(), piece.begin(), piece.end());
    }
    // The cut may fall inside a word or its punctuation.
    out.resize(size);
    return out;
}

Bytes Table(std::size_t size, std::mt19937& random) {
    Bytes out;
    std::uniform_int_distribution<int> flags(0, 3);
    for (std::uint32_t record = 0; out.size() < size; ++record) {
        // Written low byte first: record 3 has offset 0x4010C0 and starts with the bytes C0 10 40
        // 00. The single byte that holds the record number wraps after 256 records.
        std::uint32_t offset = 0x401000 + record * 0x40;
        const std::uint8_t fields[] = {static_cast<std::uint8_t>(offset),
                                       static_cast<std::uint8_t>(offset >> 8),
                                       static_cast<std::uint8_t>(offset >> 16),
                                       0,
                                       static_cast<std::uint8_t>(record),
                                       static_cast<std::uint8_t>(flags(random)),
                                       0x20,
                                       0,
                                       0xFF,
                                       0xFF,
                                       0,
                                       0};
        out.insert(out.end(), std::begin(fields), std::end(fields));
    }
    out.resize(size);
    return out;
}

Bytes NarrowRange(std::size_t size, std::mt19937& random) {
    Bytes out(size);
    std::uniform_int_distribution<int> byte(150, 249);
    std::generate(out.begin(), out.end(), [&] { return static_cast<std::uint8_t>(byte(random)); });
    return out;
}

Bytes FewLetters(std::size_t size, std::mt19937& random) {
    Bytes out(size);
    std::uniform_int_distribution<int> letter('a', 'h');
    std::generate(out.begin(), out.end(),
                  [&] { return static_cast<std::uint8_t>(letter(random)); });
    return out;
}

Bytes Mixed(std::size_t size, std::mt19937& random) {
    Bytes out;
    // At least 1, because with a size below 16 a piece of 0 bytes would never let the loop end.
    // For size 1600 a piece is 100 bytes and a round adds 4 * 100 + 50 = 450, so four rounds give
    // 1800 bytes, cut to 1600.
    std::size_t piece = std::max<std::size_t>(size / 16, 1);
    while (out.size() < size) {
        for (Shape shape : {Shape::Text, Shape::Random, Shape::Table, Shape::Zeros}) {
            // Each part gets a fresh seed, so the text of one round differs from the text of the
            // next.
            Bytes part = MakeInput(shape, piece, static_cast<std::uint32_t>(random()));
            out.insert(out.end(), part.begin(), part.end());
        }
        // A repeat of the first part, far back once the input has grown.
        out.insert(out.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(piece / 2));
    }
    out.resize(size);
    return out;
}

Bytes FarCopies(std::size_t size, std::mt19937& random) {
    constexpr std::size_t kPiece = 16;
    Bytes out = RandomBytes(size * 3 / 4, random);
    // Sizes below 22 leave fewer than 16 random bytes (21 * 3 / 4 = 15), and the subtraction below
    // would wrap around. Such inputs are random throughout.
    if (out.size() < kPiece) {
        return RandomBytes(size, random);
    }
    // The range is fixed before the loop grows the vector, so pieces start and end in the random
    // part. For size 1400000 that part has 1050000 bytes, and 21875 pieces fill the rest.
    std::uniform_int_distribution<std::size_t> from(0, out.size() - kPiece);
    while (out.size() < size) {
        auto piece = out.begin() + static_cast<std::ptrdiff_t>(from(random));
        // The piece is copied out first, since inserting may reallocate the vector that the
        // iterator points into.
        Bytes copy(piece, piece + kPiece);
        out.insert(out.end(), copy.begin(), copy.end());
    }
    out.resize(size);
    return out;
}

} // namespace

std::string ShapeName(Shape shape) {
    switch (shape) {
    case Shape::Random:
        return "Random";
    case Shape::Runs:
        return "Runs";
    case Shape::Text:
        return "Text";
    case Shape::Table:
        return "Table";
    case Shape::Zeros:
        return "Zeros";
    case Shape::NarrowRange:
        return "NarrowRange";
    case Shape::Mixed:
        return "Mixed";
    case Shape::FarCopies:
        return "FarCopies";
    case Shape::FewLetters:
        return "FewLetters";
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new shape lacks a case.
    return "Unknown";
}

Bytes MakeInput(Shape shape, std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    switch (shape) {
    case Shape::Random:
        return RandomBytes(size, random);
    case Shape::Runs:
        return Runs(size, random);
    case Shape::Text:
        return Text(size, random);
    case Shape::Table:
        return Table(size, random);
    case Shape::Zeros:
        return Bytes(size, 0);
    case Shape::NarrowRange:
        return NarrowRange(size, random);
    case Shape::Mixed:
        return Mixed(size, random);
    case Shape::FarCopies:
        return FarCopies(size, random);
    case Shape::FewLetters:
        return FewLetters(size, random);
    }
    return {};
}

// Each distance must be at least 12, or the unsigned filler size wraps around. Distance 100 gives
// a 12-byte chunk, 88 bytes of filler and the chunk again, which starts exactly 100 bytes after
// the first; with the gap, each entry adds distance + 76 bytes.
Bytes RepeatsAtDistances(const std::vector<std::uint32_t>& distances) {
    constexpr std::size_t kChunk = 12;
    constexpr std::size_t kGap = 64;
    std::mt19937 random(7);
    Bytes out;
    for (std::uint32_t distance : distances) {
        Bytes chunk = RandomBytes(kChunk, random);
        out.insert(out.end(), chunk.begin(), chunk.end());
        Bytes filler = RandomBytes(distance - kChunk, random);
        out.insert(out.end(), filler.begin(), filler.end());
        out.insert(out.end(), chunk.begin(), chunk.end());
        Bytes gap = RandomBytes(kGap, random);
        out.insert(out.end(), gap.begin(), gap.end());
    }
    return out;
}

std::optional<Bytes> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // Stream buffer iterators take every byte as it is, whitespace included. An empty file gives
    // an empty vector, not nullopt.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace encoder_test
