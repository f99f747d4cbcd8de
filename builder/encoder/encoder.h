#pragma once
// Encoder of the launcher's compressed stream: a 10-byte header ("JC", declared size, checksum of
// the input) and a bitstream of 32-bit little-endian words written from the most significant bit,
// closed by the end code and zero bits up to the end of its word. Encoding keeps no state between
// calls, so separate inputs may be encoded on separate threads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace encoder {

// Speed against size: 1 is the fastest, 10 the smallest. Every level produces a valid stream.
inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 10;
inline constexpr int kDefaultLevel = 6;

// Called now and then while encoding with the bytes done so far and the input size; the last call
// reports done == total. It runs on the encoding thread; an exception it throws ends the encoding
// and reaches the caller.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct EncoderOptions {
    int level = kDefaultLevel;
    ProgressCallback progress;
    // Threads that parse the segments of a large input; 0 takes one per core. The stream is the
    // same for every count.
    unsigned threads = 0;
};

// Every code the stream can hold, in the order of TokenStats::counts.
enum class TokenKind : std::uint8_t {
    Literal,
    ZeroByte,
    NearCopy,
    ShortMatch,
    RepeatMatch,
    NewOffsetMatch,
    RawRun, // one raw-run code, whatever its number of 256-byte runs
    LiteralWidth,
    IndexBits,
    End,
};
inline constexpr std::size_t kTokenKindCount = static_cast<std::size_t>(TokenKind::End) + 1;

// What one stream is made of: how often each code was written and the settings chosen for it.
struct TokenStats {
    std::array<std::uint64_t, kTokenKindCount> counts{};
    std::uint64_t rawBytes = 0;
    std::uint32_t literalWidth = 0; // 7 or 8, as the first literal-width code sets it
    std::uint32_t literalBase = 0;
    std::uint32_t indexBits = 0;

    std::uint64_t Count(TokenKind kind) const { return counts[static_cast<std::size_t>(kind)]; }
};

// Encodes input into a complete stream that the launcher's decoder turns back into input, and
// fills stats when given. Throws std::length_error when input has more bytes than a 32-bit size
// can count, and std::invalid_argument when the level lies outside kMinLevel..kMaxLevel.
std::vector<std::uint8_t> EncodeStream(std::span<const std::uint8_t> input,
                                       const EncoderOptions& options, TokenStats* stats = nullptr);

// EncodeStream that appends the stream to out, so that it can follow a header without a copy.
void AppendStream(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> input,
                  const EncoderOptions& options, TokenStats* stats = nullptr);

} // namespace encoder
