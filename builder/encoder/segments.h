#pragma once
// Large inputs are parsed in segments on several threads. Each segment is parsed on its own, with
// all of the input before it to find matches in, and the parses are joined in order. Where the
// segments lie depends on the input's size alone, so the joined parse is the same for any number
// of threads.
#include "builder/encoder/parse_types.h"
#include "builder/encoder/span.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace encoder {

// Bytes parsed per segment by the lazy parses. Each segment's matches reach back to the input's
// start: a payload of many similar executables repeats itself across megabytes.
inline constexpr std::uint32_t kSegmentBytes = 1u << 20;

struct Segment {
    std::uint32_t begin;
    std::uint32_t end;
};

// The segments of segmentBytes (the last one shorter) that make up range.
std::vector<Segment> SplitIntoSegments(Segment range, std::uint32_t segmentBytes);

// Parses window, the input up to a segment's end, from the segment's begin (see ParseInput);
// reports progress in bytes from begin.
using SegmentParser = std::function<SpanList(std::span<const std::uint8_t> window,
                                             std::uint32_t begin, const ParseProgress& progress)>;

// The parses of every segment of segmentBytes in range, joined. Progress reaches the calling
// thread only, with the bytes of range parsed in all segments. threads 0 takes one per core the
// process may run on, and no more threads run than range has segments. An exception from a parse or
// from progress ends the others early and reaches the caller.
SpanList ParseSegments(std::span<const std::uint8_t> input, Segment range,
                       std::uint32_t segmentBytes, const SegmentParser& parse, unsigned threads,
                       const ParseProgress& progress);

// Whether the calling thread is one that ParseSegments started: it may go on to parse another
// segment, and it ends once its part is parsed.
bool OnSegmentWorker();

} // namespace encoder
