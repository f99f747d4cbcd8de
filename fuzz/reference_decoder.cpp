/*
 * Decodes a stream by passing WalkTokens a sink that writes into the caller's buffer and throws
 * Undecodable to end the walk, which the entry point turns into 0.
 */
#include "fuzz/reference_decoder.h"

#include "builder/cli/token_walk.h"

namespace {

// The bytes of the walk, written one at a time; at the first fault the bytes so far stay.
class OutputBytes {
  public:
    OutputBytes(std::uint8_t* output, std::uint32_t capacity)
        : output_(output), capacity_(capacity) {}

    void Byte(std::uint32_t value) {
        if (size_ == capacity_) {
            throw setup_pack::Undecodable{};
        }
        output_[size_++] = static_cast<std::uint8_t>(value);
    }

    void Copy(std::uint32_t distance, std::uint32_t length) {
        // Distance 0 would read the byte not yet written, and one above size_ would read before
        // the buffer.
        if (distance == 0 || distance > size_) {
            throw setup_pack::Undecodable{};
        }
        while (length-- != 0) {
            // size_ grows with each byte, so a copy may overlap its own output: after "a",
            // distance 1 and length 3 append "aaa".
            Byte(output_[size_ - distance]);
        }
    }

    std::uint32_t Size() const { return size_; }

  private:
    std::uint8_t* output_;
    std::uint32_t capacity_;
    std::uint32_t size_ = 0;
};

} // namespace

std::uint32_t ReferenceDecodeStream(const std::uint8_t* stream, std::uint32_t streamLength,
                                    std::uint8_t* output, std::uint32_t capacity) {
    OutputBytes out(output, capacity);
    try {
        setup_pack::WalkTokens({stream, streamLength}, out);
    } catch (const setup_pack::Undecodable&) {
        return 0;
    }
    std::uint32_t expected = ReadLe32(stream + STREAM_CHECKSUM_OFFSET);
    // A stored checksum of 0 switches the comparison off.
    if (expected == 0) {
        return out.Size();
    }
    std::uint32_t declared = ReadLe32(stream + STREAM_DECLARED_SIZE_OFFSET);
    // The size test comes first, as the checksum covers declared bytes of output.
    if (declared > capacity || StreamChecksum(output, declared) != expected) {
        return 0;
    }
    return out.Size();
}
