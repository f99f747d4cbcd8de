#pragma once
// Large inputs are parsed in segments on several threads. Each segment is parsed on its own, with
// a stretch of the input before it as history to find matches in, and the parses are joined in
// order. Where the segments lie depends on the input's size alone, so the joined parse is the
// same for any number of threads.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "builder/encoder/parser.h"
#include "builder/encoder/span.h"

namespace encoder {

// Bytes parsed per segment. A payload of many similar executables repeats itself across megabytes,
// so a segment's history is long: kHistoryBytes for the lazy parses, whose working memory is
// bounded by that window whatever the input's size, and the whole input before it for the optimal
// parse, which keeps only its nearer part in a tree.
inline constexpr uint32_t kSegmentBytes = 2u << 20;
inline constexpr uint32_t kHistoryBytes = 16u << 20;
inline constexpr uint32_t kWholeHistory = UINT32_MAX;

struct Segment {
    uint32_t windowBegin; // start of the history
    uint32_t begin;
    uint32_t end;
};

// Segments with up to historyBytes of the input before each one.
std::vector<Segment> SplitIntoSegments(uint32_t size, uint32_t historyBytes);

// Parses window from begin to its end (see ParseInput); reports progress in bytes from begin.
using SegmentParser = std::function<SpanList(std::span<const uint8_t> window, uint32_t begin,
                                             const ParseProgress& progress)>;

// The parses of every segment, joined. Progress reaches the calling thread only, with the bytes
// parsed in all segments. threads 0 takes one per core. An exception from a parse or from
// progress ends the others early and reaches the caller.
SpanList ParseSegments(std::span<const uint8_t> input, uint32_t historyBytes,
                       const SegmentParser& parse, unsigned threads, const ParseProgress& progress);

} // namespace encoder
