/*
 * Sizes a compressed stream by running WalkTokens over a sink that keeps only a count. Failures of
 * the walk and of the sink both arrive as Undecodable, which MeasureStream turns into an empty
 * result.
 */
#include "builder/cli/stream_extent.h"

#include "builder/cli/token_walk.h"

namespace setup_pack {

namespace {

// The decoder's output position and the checks of its writes, without the bytes.
class OutputCount {
  public:
    explicit OutputCount(std::uint32_t capacity) : capacity_(capacity) {}

    void Byte(std::uint32_t) { Count(1); }

    void Copy(std::uint32_t distance, std::uint32_t length) {
        if (distance == 0 || distance > written_) {
            throw Undecodable{};
        }
        Count(length);
    }

    std::uint32_t Written() const { return written_; }

  private:
    void Count(std::uint32_t count) {
        // written_ never exceeds capacity_, so this subtraction cannot wrap, while written_ +
        // count could. With capacity 10 and 8 written, 2 more fit and 3 are refused.
        if (count > capacity_ - written_) {
            throw Undecodable{};
        }
        written_ += count;
    }

    std::uint32_t capacity_;
    std::uint32_t written_ = 0;
};

} // namespace

std::optional<std::uint32_t> MeasureStream(std::span<const std::uint8_t> stream,
                                           std::uint32_t capacity) {
    OutputCount out(capacity);
    try {
        WalkTokens(stream, out);
    } catch (const Undecodable&) {
        return std::nullopt;
    }
    return out.Written();
}

} // namespace setup_pack
