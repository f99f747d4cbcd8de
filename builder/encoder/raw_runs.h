#pragma once
// Finds stretches of a parse that its codes write in more bits than raw runs would (incompressible
// data: mostly literals with a rare short copy) and turns them into raw spans.
#include "builder/encoder/parse_types.h"
#include "builder/encoder/span.h"

#include <cstdint>
#include <span>

namespace encoder {

// The spans, which begin at start, cover the same bytes in the result. Copies cut at the edge of a
// raw stretch keep their distance and may need resolving again (ResolveCopies).
SpanList PlaceRawRuns(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans,
                      const CostModel& model);

} // namespace encoder
