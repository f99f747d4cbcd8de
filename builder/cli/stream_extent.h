#pragma once
// How many bytes a compressed stream decodes to, found without decoding it: so that an unpacked
// size that a damaged or hostile block declares is never allocated unless the stream really fills
// it.
#include <cstdint>
#include <optional>
#include <span>

namespace setup_pack {

// What DecodeStream with the checksum switched off and a buffer of `capacity` bytes would return:
// the number of bytes it writes, or nothing where it would fail (a truncated stream, a literal
// before the first literal-width code, an unusable index-bit count, a copy from before the start,
// or more output than the capacity; also a stream without its "JC" header). Walks the tokens only,
// so its cost follows the stream's length, not its output, and it allocates nothing.
std::optional<std::uint32_t> MeasureStream(std::span<const std::uint8_t> stream,
                                           std::uint32_t capacity);

} // namespace setup_pack
