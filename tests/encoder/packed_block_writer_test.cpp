// Packed blocks: header fields, CRC-32, the choice between stored and compressed content, and what
// the launcher's UnpackBlock makes of them.
#include "builder/encoder/packed_block.h"
#include "pack/crc32.h"
#include "pack/format.h"
#include "pack/packed_block.h"
#include "tests/encoder/sample_inputs.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <sys/mman.h>
#include <zlib.h>

namespace encoder_test {
namespace {

struct BlockHeader {
    std::uint32_t signature;
    std::uint32_t packedSize;
    std::uint32_t unpackedSize;
    std::uint32_t crc;
};

BlockHeader ReadHeader(const Bytes& block) {
    return {ReadLe32(&block[0]), ReadLe32(&block[BLOCK_PACKED_SIZE_OFFSET]),
            ReadLe32(&block[BLOCK_UNPACKED_SIZE_OFFSET]), ReadLe32(&block[BLOCK_CRC_OFFSET])};
}

// Options are set member by member: a designated initializer that leaves members out is an error
// under GCC's -Wmissing-field-initializers, and the option records grow.
encoder::BlockOptions StoreOptions() {
    encoder::BlockOptions options;
    options.store = true;
    return options;
}

encoder::EncoderOptions LevelOptions(int level) {
    encoder::EncoderOptions options;
    options.level = level;
    return options;
}

bool IsStored(const Bytes& block) {
    BlockHeader header = ReadHeader(block);
    return header.packedSize == header.unpackedSize;
}

// Checks the header against the block's bytes, with zlib's CRC-32 as an independent reference,
// and that the launcher unpacks the block to content.
void ExpectValidBlock(const Bytes& block, const Bytes& content) {
    ASSERT_GE(block.size(), BLOCK_HEADER_SIZE);
    BlockHeader header = ReadHeader(block);
    EXPECT_EQ(header.signature, BLOCK_SIGNATURE);
    EXPECT_EQ(header.packedSize, block.size() - BLOCK_HEADER_SIZE);
    EXPECT_EQ(header.unpackedSize, content.size());
    EXPECT_EQ(header.crc, crc32(0, block.data() + BLOCK_HEADER_SIZE, header.packedSize));
    const std::uint8_t* unpacked =
        UnpackBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    ASSERT_NE(unpacked, nullptr);
    ASSERT_EQ(UnpackedSize(), content.size());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), unpacked));
    ReleaseUnpacked();
}

class PackedBlockWriterTest : public testing::Test {
  protected:
    void SetUp() override { InitCrc32Table(); }
};

TEST_F(PackedBlockWriterTest, CompressibleContentIsCompressed) {
    for (Shape shape : {Shape::Text, Shape::Table, Shape::Runs, Shape::Mixed}) {
        SCOPED_TRACE(ShapeName(shape));
        Bytes content = MakeInput(shape, 50000);
        Bytes block = encoder::MakePackedBlock(content, {});
        EXPECT_FALSE(IsStored(block));
        EXPECT_LT(block.size(), BLOCK_HEADER_SIZE + content.size());
        ExpectValidBlock(block, content);
    }
}

TEST_F(PackedBlockWriterTest, IncompressibleContentIsStored) {
    Bytes content = MakeInput(Shape::Random, 10000);
    Bytes block = encoder::MakePackedBlock(content, {});
    EXPECT_TRUE(IsStored(block));
    EXPECT_TRUE(std::equal(content.begin(), content.end(), block.begin() + BLOCK_HEADER_SIZE));
    ExpectValidBlock(block, content);
}

TEST_F(PackedBlockWriterTest, StoreOptionKeepsCompressibleContentAsItIs) {
    Bytes content = MakeInput(Shape::Text, 10000);
    Bytes block = encoder::MakePackedBlock(content, StoreOptions());
    EXPECT_TRUE(IsStored(block));
    ExpectValidBlock(block, content);
}

TEST_F(PackedBlockWriterTest, EmptyContentIsAnEmptyStoredBlock) {
    Bytes block = encoder::MakePackedBlock({}, {});
    EXPECT_EQ(block, (Bytes{'p', 'a', 'c', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ExpectValidBlock(block, {});
}

// A stream exactly as long as its content would be read back as stored content. Short runs of one
// byte compress to streams of every size around their own, so some of them hit that case.
TEST_F(PackedBlockWriterTest, StreamNoShorterThanContentIsNotUsed) {
    int equalSizes = 0;
    for (std::size_t size = 1; size <= 80; ++size) {
        for (Shape shape : {Shape::Zeros, Shape::Runs, Shape::Text}) {
            SCOPED_TRACE(ShapeName(shape) + " of " + std::to_string(size));
            Bytes content = MakeInput(shape, size);
            std::size_t streamSize = encoder::EncodeStream(content, {}).size();
            equalSizes += streamSize == size;
            Bytes block = encoder::MakePackedBlock(content, {});
            EXPECT_EQ(IsStored(block), streamSize >= size);
            ExpectValidBlock(block, content);
        }
    }
    EXPECT_GT(equalSizes, 0);
}

// A reserved, never touched mapping stands in for content beyond the 32-bit sizes.
class OversizedContent {
  public:
    OversizedContent() {
        void* p =
            mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(p);
    }
    ~OversizedContent() {
        if (data_) {
            munmap(const_cast<std::uint8_t*>(data_), kSize);
        }
    }
    OversizedContent(const OversizedContent&) = delete;
    OversizedContent& operator=(const OversizedContent&) = delete;

    std::optional<std::span<const std::uint8_t>> Bytes() const {
        if (!data_) {
            return std::nullopt;
        }
        return std::span<const std::uint8_t>(data_, kSize);
    }

  private:
    static constexpr std::size_t kSize = (std::size_t{1} << 32) + 1;
    const std::uint8_t* data_ = nullptr;
};

TEST_F(PackedBlockWriterTest, ContentBeyondThirtyTwoBitSizesIsRefused) {
    OversizedContent oversized;
    if (!oversized.Bytes()) {
        GTEST_SKIP() << "cannot reserve 4 GiB of address space";
    }
    std::span<const std::uint8_t> content = *oversized.Bytes();
    EXPECT_THROW(encoder::MakePackedBlock(content, {}), std::length_error);
    EXPECT_THROW(encoder::MakePackedBlock(content, StoreOptions()), std::length_error);
    EXPECT_THROW(encoder::EncodeStream(content, {}), std::length_error);
}

TEST_F(PackedBlockWriterTest, LevelOutsideTheRangeIsRefused) {
    Bytes content = MakeInput(Shape::Text, 100);
    for (int level : {encoder::kMinLevel - 1, encoder::kMaxLevel + 1}) {
        encoder::BlockOptions block;
        block.encoder = LevelOptions(level);
        EXPECT_THROW(encoder::MakePackedBlock(content, block), std::invalid_argument);
        EXPECT_THROW(encoder::EncodeStream(content, LevelOptions(level)), std::invalid_argument);
    }
}

} // namespace
} // namespace encoder_test
