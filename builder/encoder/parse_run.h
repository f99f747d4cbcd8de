#pragma once
// The frame both parsers run in: the last offset a parse starts from, its progress reports, and the
// run that hands back what the parser's search cost.
#include "builder/encoder/parse_types.h"
#include "builder/encoder/span.h"
#include "pack/stream_format.h"

#include <cstdint>

namespace encoder {

// A parse from the input's start begins with the stream's own last offset; one from further on
// cannot know what the parse before it leaves, so its copies must not rely on any.
inline std::uint32_t StartingLastOffset(std::uint32_t begin) {
    return begin == 0 ? STREAM_INITIAL_LAST_OFFSET : kNoLastOffset;
}

// Tells progress the bytes parsed since begin, once per interval of them at the most.
class ProgressReports {
  public:
    ProgressReports(std::uint32_t begin, const ParseProgress& progress)
        : begin_(begin), next_(begin + kInterval), progress_(progress) {}

    void Reached(std::uint32_t pos) {
        if (pos >= next_ && progress_) {
            progress_(pos - begin_);
            next_ = pos + kInterval;
        }
    }

  private:
    static constexpr std::uint32_t kInterval = 1u << 16;

    std::uint32_t begin_;
    std::uint32_t next_;
    const ParseProgress& progress_;
};

// Runs parser to its end; work, when given, receives what its search cost.
template <typename Parser>
SpanList RunParser(Parser& parser, const ParseProgress& progress, SearchWork* work) {
    SpanList spans = parser.Run(progress);
    if (work) {
        *work = parser.Work();
    }
    return spans;
}

} // namespace encoder
