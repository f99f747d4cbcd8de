#pragma once
// The parse of an input: consecutive spans that together cover it, each written as one kind of
// code. Which code a copy gets is settled only when it is written (see ChooseCopyCoding).
#include "pack/stream_format.h"

#include <cstdint>
#include <vector>

namespace encoder {

enum class SpanKind : std::uint8_t {
    Singles, // each byte on its own: zero-byte code, near copy or literal
    Copy,    // length bytes from distance back
    Raw,     // a multiple of 256 bytes written verbatim
};

struct Span {
    SpanKind kind;
    std::uint32_t length;
    std::uint32_t distance; // copies only
};

using SpanList = std::vector<Span>;

// Where a part of the stream begins: its first input position and the last offset the codes before
// it leave.
struct SpanStart {
    std::uint32_t pos = 0;
    std::uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET;
};

// Appends a span, folding a Singles or Raw span into a preceding one of the same kind.
inline void AppendSpan(SpanList& spans, Span span) {
    if (!spans.empty() && span.kind != SpanKind::Copy && spans.back().kind == span.kind) {
        spans.back().length += span.length;
        return;
    }
    spans.push_back(span);
}

} // namespace encoder
