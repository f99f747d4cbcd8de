#pragma once
// Writes the codes of a stream part by part, each part's spans under the settings of its own plan,
// and then the end code.
#include "builder/encoder/bit_writer.h"
#include "builder/encoder/encoder.h"
#include "builder/encoder/span.h"
#include "builder/encoder/stream_plan.h"

#include <cstdint>
#include <memory>
#include <span>

namespace encoder {

class CodeWriter;

class StreamCodes {
  public:
    // stats counts every code written.
    StreamCodes(BitWriter& bits, std::span<const std::uint8_t> input, TokenStats& stats);
    ~StreamCodes();

    // The part's spans must be resolved (ResolveCopies) with the last offset of Next(), and its
    // plan's switches count the part's literals and matches. The first part opens the stream.
    void Write(const SpanList& spans, const StreamPlan& plan);
    // Where the next part begins.
    SpanStart Next() const;
    void End();

  private:
    std::unique_ptr<CodeWriter> writer_;
};

} // namespace encoder
