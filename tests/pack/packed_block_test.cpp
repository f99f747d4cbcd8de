/*
 * Tests UnpackBlock on blocks assembled by hand, mostly around a small stream for "abcabc". One
 * parameterised suite holds blocks that must unpack, the other blocks that must be refused, and
 * the remaining tests cover changed bytes and the life of the result buffer. The buffer and its
 * size outlive the call that made them, so the fixture releases the buffer after each test.
 */
#include "builder/bytes/byte_fields.h"
#include "pack/crc32.h"
#include "pack/packed_block.h"
#include "platform/memory_native.h"
#include "tests/pack/stream_builder.h"

#include <gtest/gtest.h>
#include <optional>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
// The conditions are nested because a preprocessor without __has_feature could not parse its use
// in a joint condition. The macro enables the test that looks at freed buffers.
#define PACK_TESTS_SEE_FREED_MEMORY 1
#endif
#endif

namespace {

const Bytes kAbcabc = ToBytes("abcabc");

// Lays out the signature at byte 0, the packed size at 4, the unpacked size at 8, the CRC at 12
// and the packed bytes from 16. The tests below rely on these positions when they change single
// bytes. The CRC is stored as given, so it need not match.
Bytes BlockWithCrc(const Bytes& packed, std::uint32_t unpackedSize, std::uint32_t crc) {
    Bytes block = ToBytes("pack");
    bytes::AppendLe32(block, static_cast<std::uint32_t>(packed.size()));
    bytes::AppendLe32(block, unpackedSize);
    bytes::AppendLe32(block, crc);
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

// Test cases are built before any test runs, so the table is made here rather than in SetUp.
Bytes Block(const Bytes& packed, std::uint32_t unpackedSize) {
    InitCrc32Table();
    return BlockWithCrc(packed, unpackedSize,
                        Crc32(packed.data(), static_cast<std::uint32_t>(packed.size())));
}

Bytes CompressedAbcabc() {
    // Three literals give "abc", and the short match at distance 3 supplies the second "abc". The
    // codes take 60 bits, so the stream is a 10-byte header and two words, 18 bytes.
    return StreamBuilder().LiteralWidth8().Literals("abc").ShortMatch(3, 1).End().StreamFor(
        kAbcabc);
}

class PackedBlockTest : public testing::Test {
  protected:
    void SetUp() override { InitCrc32Table(); }
    // Sets the failure count back to 0 even when an assertion ended the test early, so that no
    // failure leaks into the next one.
    void TearDown() override {
        FailNextAllocations(0);
        ReleaseUnpacked();
    }

    // The unpacked bytes, or nullopt when the block is refused.
    static std::optional<Bytes> Unpack(const Bytes& block) {
        const std::uint8_t* result =
            UnpackBlock(block.data(), static_cast<std::uint32_t>(block.size()));
        // Null means refused, while an empty result must come back non-null; the two empty cases
        // below depend on this difference.
        if (result == nullptr) {
            return std::nullopt;
        }
        return Bytes(result, result + UnpackedSize());
    }
};

struct UnpackCase {
    std::string name;
    Bytes block;
    Bytes unpacked;
};

// GoogleTest finds this overload by argument lookup and prints the name instead of the raw bytes.
void PrintTo(const UnpackCase& c, std::ostream* os) {
    *os << c.name;
}

class UnpackTest : public PackedBlockTest, public testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackTest, GivesTheUnpackedBytes) {
    const UnpackCase& c = GetParam();
    EXPECT_EQ(Unpack(c.block), c.unpacked);
}

std::vector<UnpackCase> UnpackCases() {
    Bytes stream = CompressedAbcabc();
    Bytes trailing = Block(stream, 6);
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    Bytes emptyStream = StreamBuilder().LiteralWidth8().End().Stream(0, 0);
    // Equal packed and unpacked sizes mean stored content: the second case declares the stream's
    // own length as the unpacked size and expects the stream back undecoded.
    return {
        {"StoredBytesAreCopied", Block(ToBytes("stored"), 6), ToBytes("stored")},
        {"StoredBytesThatLookCompressedAreCopied",
         Block(stream, static_cast<std::uint32_t>(stream.size())), stream},
        {"CompressedStreamIsDecoded", Block(stream, 6), kAbcabc},
        {"TrailingBytesAreIgnored", trailing, kAbcabc},
        {"EmptyBlockGivesEmptyResult", BlockWithCrc({}, 0, 0), {}},
        {"CompressedEmptyStreamGivesEmptyResult", Block(emptyStream, 0), {}},
    };
}

std::string CaseName(const testing::TestParamInfo<UnpackCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Unpacks, UnpackTest, testing::ValuesIn(UnpackCases()), CaseName);

// Each refused block follows a successful unpack of three bytes, whose size must survive.
struct RefusedCase {
    std::string name;
    Bytes block;
    int failingAllocations;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedTest : public PackedBlockTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, GivesNullAndKeepsTheEarlierSize) {
    const RefusedCase& c = GetParam();
    ASSERT_EQ(Unpack(Block(ToBytes("abc"), 3)), ToBytes("abc"));
    // Set only after the first unpack, whose own allocation has to succeed.
    FailNextAllocations(c.failingAllocations);
    EXPECT_EQ(UnpackBlock(c.block.data(), static_cast<std::uint32_t>(c.block.size())), nullptr);
    // No refused block declares 3 as its unpacked size, so a size overwritten before the refusal
    // would show here.
    EXPECT_EQ(UnpackedSize(), 3u);
}

std::vector<RefusedCase> RefusedCases() {
    Bytes good = Block(CompressedAbcabc(), 6);
    Bytes wrongSignature = good;
    wrongSignature[0] = 'P';
    Bytes wrongCrc = good;
    wrongCrc[12] ^= 1;
    Bytes stream = CompressedAbcabc();
    Bytes badChecksum = stream;
    // Byte 6 is the first checksum byte, after the two signature bytes and the 4-byte size. Block
    // computes the CRC over the changed stream, so the block's CRC still matches and the refusal
    // has to come from the stream.
    badChecksum[6] ^= 1;
    Bytes badStreamSignature = stream;
    badStreamSignature[1] = 'D';
    // This stream declares and produces 6 bytes; the blocks made from it claim 7 and 5, so the
    // sizes disagree only between block and stream.
    Bytes unchecked =
        StreamBuilder().LiteralWidth8().Literals("abc").ShortMatch(3, 1).End().Stream(6, 0);
    return {
        {"ShorterThanHeader", Bytes(good.begin(), good.begin() + 15), 0},
        {"WrongSignature", wrongSignature, 0},
        {"PackedSizePastTheEnd", Bytes(good.begin(), good.end() - 1), 0},
        {"CrcFieldChanged", wrongCrc, 0},
        {"AllocationFails", good, 1},
        {"StreamChecksumFails", Block(badChecksum, 6), 0},
        {"StreamIsMalformed", Block(badStreamSignature, 6), 0},
        {"StreamDecodesToFewerBytes", Block(unchecked, 7), 0},
        {"StreamDecodesToMoreBytes", Block(unchecked, 5), 0},
    };
}

std::string RefusedName(const testing::TestParamInfo<RefusedCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Refuses, RefusedTest, testing::ValuesIn(RefusedCases()), RefusedName);

TEST_F(PackedBlockTest, AnyChangedPackedByteFailsTheCrc) {
    Bytes good = Block(CompressedAbcabc(), 6);
    // Starts at the first packed byte, after the 16-byte header. Each pass flips one bit, a change
    // that a CRC-32 always detects.
    for (size_t at = 16; at < good.size(); at++) {
        Bytes changed = good;
        changed[at] ^= 0x10;
        EXPECT_EQ(Unpack(changed), std::nullopt) << "byte " << at;
    }
}

TEST_F(PackedBlockTest, ReleaseUnpackedTwiceIsHarmlessAndKeepsTheSize) {
    ASSERT_TRUE(Unpack(Block(ToBytes("abc"), 3)));
    ReleaseUnpacked();
    // TearDown adds a third call after this one.
    ReleaseUnpacked();
    EXPECT_EQ(UnpackedSize(), 3u);
}

#ifdef PACK_TESTS_SEE_FREED_MEMORY
// AddressSanitizer poisons freed heap memory and holds it back from reuse for a while, so the
// address can be tested without reading through it.
bool IsFreed(const std::uint8_t* p) {
    return __asan_address_is_poisoned(p) != 0;
}

TEST_F(PackedBlockTest, NextUnpackFreesTheEarlierBufferWhateverItsOutcome) {
    Bytes block = Block(ToBytes("abc"), 3);
    const std::uint8_t* first = UnpackBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    ASSERT_NE(first, nullptr);
    const std::uint8_t* second =
        UnpackBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsFreed(first));

    // Three bytes cannot be stored content of size 7, and they are too short for a stream header,
    // so the block is refused although its CRC is right.
    Bytes refused = Block(ToBytes("abc"), 7);
    EXPECT_EQ(UnpackBlock(refused.data(), static_cast<std::uint32_t>(refused.size())), nullptr);
    EXPECT_TRUE(IsFreed(second));
}
#endif

} // namespace
