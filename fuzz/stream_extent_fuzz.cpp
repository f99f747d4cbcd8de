// The token walk that sizes a stream before verify allocates its output must agree with the
// decoder itself: for any stream and capacity, the number of bytes it reports is what
// DecodeStream, with the checksum switched off, writes, and where it reports a failure the decoder
// fails too. The first 4 input bytes give the capacity (at most 1 MB), the rest is the stream.
#include "builder/cli/stream_extent.h"
#include "pack/format.h"
#include "pack/stream_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kMaxCapacity = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 + STREAM_HEADER_SIZE) {
        return 0;
    }
    const std::uint32_t capacity = ReadLe32(data) % (kMaxCapacity + 1);
    std::vector<std::uint8_t> stream(data + 4, data + size);
    std::fill_n(stream.begin() + STREAM_CHECKSUM_OFFSET, 4, 0);
    std::vector<std::uint8_t> output(capacity + 1);
    const std::uint32_t written =
        DecodeStream(stream.data(), std::uint32_t(stream.size()), output.data(), capacity);
    const std::optional<std::uint32_t> measured = setup_pack::MeasureStream(stream, capacity);
    // The decoder's 0 is both "failed" and "wrote nothing".
    if (measured.value_or(0) != written) {
        std::abort();
    }
    return 0;
}
