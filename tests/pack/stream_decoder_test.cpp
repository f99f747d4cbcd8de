/*
 * Checks the stream decoder against hand-written bytes and against streams assembled from tokens.
 * Tables of cases state a stream, a buffer capacity, the count to be returned and the bytes left
 * in the buffer, and one parameterized body runs both the decoding and the failing table. Further
 * tests work out the expected bytes with a plain byte-by-byte copy and compare them with the
 * decoder's output for new-offset matches and overlapping copies. Built streams prove something
 * only as long as the builder is right, so one test holds it to the hand-written example.
 */
#include "pack/stream_decoder.h"
#include "pack/stream_format.h"
#include "tests/pack/decode_harness.h"
#include "tests/pack/stream_builder.h"

#include <gtest/gtest.h>

namespace {

// abcabc as three literals and a short match, written out byte for byte.
const Bytes kWorkedExample = {0x4A, 0x43, 0x06, 0x00, 0x00, 0x00, 0xC2, 0xCA, 0xCC,
                              0xC1, 0x56, 0x6C, 0xD8, 0x20, 0x00, 0x00, 0x0D, 0x30};
// Bytes 6 to 9 of the worked example, C2 CA CC C1, read as a little-endian number.
constexpr std::uint32_t kWorkedExampleChecksum = 0xC1CCCAC2;
// The last eight bytes of the worked example as little-endian words: 56 6C D8 20 is 0x20D86C56.
// Bits are read from the top of each word, and the code for c begins in the last five bits of the
// first word and ends in the second.
const std::vector<std::uint32_t> kWorkedExampleWords = {0x20D86C56, 0x300D0000};

// size must not exceed bytes.size(), since the end iterator is simply advanced by it.
Bytes Prefix(const Bytes& bytes, size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + size);
}

// Pseudo-random bytes that are the same on every run, so that a copy from a wrong distance shows
// up. A shorter pattern is the start of a longer one.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    std::uint32_t state = 0x12345678;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator modulo 2^32 repeat after
        // a few steps.
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// The width code has to come first: a literal before it makes decoding fail, as
// LiteralBeforeLiteralWidthCode expects. The builder is returned by value, so a case can go on
// chaining tokens.
StreamBuilder Text(const std::string& text) {
    StreamBuilder s;
    s.LiteralWidth8().Literals(text);
    return s;
}

struct DecodeCase {
    std::string name;
    Bytes stream;
    std::uint32_t capacity;
    // 0 for a failure, but also for a valid stream that decodes to nothing.
    std::uint32_t returned;
    Bytes written; // what the buffer holds afterwards, failure or not
};

// gtest finds this by argument-dependent lookup; without it a failure would print the struct as
// raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeStreamTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStreamTest, ReturnsCountAndWritesOnlyTheseBytes) {
    const DecodeCase& c = GetParam();
    Decoded d = Decode(c.stream, c.capacity);
    EXPECT_EQ(d.returned, c.returned);
    // Comparing the whole buffer catches a byte written beyond the output, and on failure a wrong
    // set of bytes left behind.
    EXPECT_EQ(d.buffer, Leaves(c.written, c.capacity));
}

// The result becomes part of the test's name, so it must be unique within its table and hold only
// letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<DecodeCase>& info) {
    return info.param.name;
}

std::vector<DecodeCase> DecodingCases() {
    Bytes raw = Pattern(512);
    Bytes abcabc = ToBytes("abcabc");
    Bytes padded = abcabc;
    // The stream writes six bytes but declares eight, so its checksum also runs over two bytes the
    // decoder never wrote.
    padded.insert(padded.end(), {kUnwritten, kUnwritten});
    // The words of the worked example with the last four bits set, then one more word and a loose
    // byte, all of it behind the end code.
    Bytes tail = StreamOfWords(6, kWorkedExampleChecksum, {0x20D86C56, 0x300D000F});
    tail.insert(tail.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // A short match copies m + 2 bytes, so A with m = 3 gives six A's. A seven-bit literal adds
    // its base modulo 256: 200 + 100 = 300 becomes 44. In NearCopyLeavesLastOffset the short match
    // makes abcab, the near copy appends b, and the repeat match takes a and b from three back;
    // had the near copy set the offset to 1, the output would end in bbbb. With 31 index bits,
    // gamma 3 and low 1 give offset 1, which lengthens the match from 2 to 6, hence seven a's.
    return {
        {"WorkedExampleDecodesToAbcabc", kWorkedExample, 6, 6, abcabc},
        {"RoomBeyondTheOutputStaysUntouched", kWorkedExample, 10, 6, abcabc},
        {"BitsAndBytesAfterTheEndCodeAreIgnored", tail, 6, 6, abcabc},
        {"LiteralWidthAndEndAloneReturnZero",
         StreamBuilder().LiteralWidth8().End().Stream(0, 0),
         4,
         0,
         {}},
        {"SevenBitLiteralAddsBaseModulo256",
         StreamBuilder().LiteralWidth7(200).Literal(100, 7).End().Stream(1, 0),
         1,
         1,
         {44}},
        {"EightBitWidthCodeResetsBase",
         StreamBuilder().LiteralWidth7(200).LiteralWidth8().Literal(0x41).End().Stream(1, 0),
         1,
         1,
         {0x41}},
        {"ShortMatchAtDistanceOneRepeatsTheByte", Text("A").ShortMatch(1, 3).End().Stream(6, 0), 6,
         6, ToBytes("AAAAAA")},
        {"RepeatMatchBeforeAnyMatchUsesDistanceOne", Text("x").RepeatMatch(3).End().Stream(4, 0), 4,
         4, ToBytes("xxxx")},
        {"RepeatMatchReusesShortMatchDistance",
         Text("ab").ShortMatch(2, 3).RepeatMatch(4).End().Stream(11, 0), 11, 11,
         ToBytes("abababababa")},
        {"ShortMatchAtDistanceThreeOverlapsItself", Text("abc").ShortMatch(3, 3).End().Stream(8, 0),
         8, 8, ToBytes("abcabcab")},
        {"ShortMatchAtDistanceFourOverlapsItself", Text("abcd").ShortMatch(4, 3).End().Stream(9, 0),
         9, 9, ToBytes("abcdabcda")},
        {"NearCopyLeavesLastOffset",
         Text("abc").ShortMatch(3, 0).NearCopy(1).RepeatMatch(2).End().Stream(8, 0), 8, 8,
         ToBytes("abcabbab")},
        {"NearCopyReachesFourteenBack", Text("abcdefghijklmn").NearCopy(14).End().Stream(15, 0), 15,
         15, ToBytes("abcdefghijklmna")},
        {"ZeroByteCodeWritesZero", Text("\xFF").ZeroByte().End().Stream(2, 0), 2, 2, {0xFF, 0}},
        {"RawRunCodeWithMoreBitOneThenZeroWrites512",
         StreamBuilder().RawRuns(raw).End().StreamFor(raw), 512, 512, raw},
        {"IndexBitCountOf31StillMatches",
         Text("a").IndexBits(3, 31).NewOffsetMatch(3, 1, 31, 2).End().Stream(7, 0), 7, 7,
         ToBytes("aaaaaaa")},
        {"ChecksumZeroDisablesTheCheck", StreamOfWords(99, 0, kWorkedExampleWords), 6, 6, abcabc},
        {"ChecksumCoversOnlyTheDeclaredBytes", StreamOfWords(4, 0xA3A5A6A2, kWorkedExampleWords), 6,
         6, abcabc},
        {"ChecksumOfWholeWordsTakesNoOverlap", Text("abcdefgh").End().Stream(8, 0xC5C3C1CC), 8, 8,
         ToBytes("abcdefgh")},
        {"ChecksumCountsBytesTheStreamDidNotWrite",
         Text("abc").ShortMatch(3, 1).End().StreamFor(padded), 8, 6, abcabc},
    };
}

INSTANTIATE_TEST_SUITE_P(Decodes, DecodeStreamTest, testing::ValuesIn(DecodingCases()), CaseName);

std::vector<DecodeCase> FailingCases() {
    Bytes raw = Pattern(256);
    Bytes wrongSignature = kWorkedExample;
    wrongSignature[1] = 'D';
    Bytes wrongChecksum = StreamOfWords(6, kWorkedExampleChecksum + 1, kWorkedExampleWords);
    Bytes abcabc = ToBytes("abcabc");
    // A failing call keeps what it wrote before the failing token, and a copy that runs out of
    // room fills the buffer first. A prefix of 14 bytes holds the header and one word, in which
    // only a and b are complete; 17 bytes leave the second word one byte short, which counts as no
    // word. The repeat match of 0xFFFFFFFF would wrap a 32-bit sum of position and length, as 1 +
    // 0xFFFFFFFF is 0. The index-bit counts 0 and 32 come with offset 1, which is in reach, so the
    // count itself must cause the failure.
    return {
        {"StreamShorterThanHeader", Prefix(kWorkedExample, 9), 6, 0, {}},
        {"HeaderWithoutBitstream", Prefix(kWorkedExample, 10), 6, 0, {}},
        {"WrongSignature", wrongSignature, 6, 0, {}},
        {"WordsRunOutBeforeEndCode", Prefix(kWorkedExample, 14), 6, 0, ToBytes("ab")},
        {"LastWordIncomplete", Prefix(kWorkedExample, 17), 6, 0, ToBytes("ab")},
        {"LiteralBeforeLiteralWidthCode",
         StreamBuilder().Literal(0x41).End().Stream(1, 0),
         1,
         0,
         {}},
        {"LiteralPastCapacity", kWorkedExample, 2, 0, ToBytes("ab")},
        {"ShortMatchPastCapacityWritesWhatFits", kWorkedExample, 5, 0, ToBytes("abcab")},
        {"ShortMatchAtFullCapacityWritesNothing", kWorkedExample, 3, 0, ToBytes("abc")},
        {"ZeroByteIntoNoCapacity", StreamBuilder().ZeroByte().End().Stream(1, 0), 0, 0, {}},
        {"RawRunPastCapacityWritesWhatFits", StreamBuilder().RawRuns(raw).End().Stream(256, 0), 100,
         0, Prefix(raw, 100)},
        {"RepeatMatchPastCapacityWritesWhatFits",
         Text("x").RepeatMatch(0xFFFFFFFF).End().Stream(0, 0), 10, 0, ToBytes("xxxxxxxxxx")},
        {"RepeatMatchBeforeAnyOutput", StreamBuilder().RepeatMatch(2).End().Stream(2, 0), 4, 0, {}},
        {"ShortMatchReachingBeforeTheStart", Text("a").ShortMatch(2, 0).End().Stream(3, 0), 4, 0,
         ToBytes("a")},
        {"NearCopyReachingBeforeTheStart", Text("a").NearCopy(2).End().Stream(2, 0), 4, 0,
         ToBytes("a")},
        {"NewOffsetMatchOfDistanceZero", Text("a").NewOffsetMatch(3, 0, 8, 2).End().Stream(7, 0), 8,
         0, ToBytes("a")},
        {"NewOffsetMatchReachingBeforeTheStart",
         Text("a").NewOffsetMatch(3, 2, 8, 2).End().Stream(7, 0), 8, 0, ToBytes("a")},
        {"NewOffsetMatchWithIndexBitCountZero",
         Text("abc").IndexBits(1, 0).NewOffsetMatch(4, 0, 0, 2).End().Stream(9, 0), 16, 0,
         ToBytes("abc")},
        {"NewOffsetMatchWithIndexBitCount32",
         Text("abc").IndexBits(3, 32).NewOffsetMatch(3, 1, 32, 2).End().Stream(9, 0), 16, 0,
         ToBytes("abc")},
        {"ChecksumMismatch", wrongChecksum, 6, 0, abcabc},
        {"DeclaredSizeAboveCapacityWithChecksum",
         StreamOfWords(7, kWorkedExampleChecksum, kWorkedExampleWords), 6, 0, abcabc},
        {"DeclaredSizeOneWithChecksum", Text("a").End().Stream(1, 1), 4, 0, ToBytes("a")},
        {"DeclaredSizeTwoWithChecksum", Text("ab").End().Stream(2, 1), 4, 0, ToBytes("ab")},
        {"DeclaredSizeThreeWithChecksum", Text("abc").End().Stream(3, 1), 4, 0, ToBytes("abc")},
    };
}

INSTANTIATE_TEST_SUITE_P(Fails, DecodeStreamTest, testing::ValuesIn(FailingCases()), CaseName);

// The short match with m = 1 supplies the second abc, and zero bits fill up the second word.
TEST(DecodeStreamBuilder, ReproducesTheWorkedExampleBytes) {
    Bytes built = Text("abc").ShortMatch(3, 1).End().Stream(6, kWorkedExampleChecksum);
    EXPECT_EQ(built, kWorkedExample);
}

// Size and capacity are valid in both calls, so the null pointer alone has to make the result 0.
TEST(DecodeStream, NullStreamOrBufferReturnsZero) {
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(DecodeStream(nullptr, 18, buffer, sizeof buffer), 0u);
    EXPECT_EQ(DecodeStream(kWorkedExample.data(), 18, nullptr, 8), 0u);
}

// Each new-offset match copies 2 + bonus bytes from its offset, then a repeat match of 2 reuses the
// offset, behind enough raw output to reach.
struct OffsetCase {
    std::string name;
    int indexBitCode; // m of an index-bit code before the match, 0 for none
    // Width of low in bits. It must be 8 where indexBitCode is 0, the width in force until an
    // index-bit code changes it.
    std::uint32_t indexBits;
    std::uint32_t gamma;
    std::uint32_t low;
    // Equals ((gamma - 3) << indexBits) + low. Gamma 58 with low 254 gives 55 * 256 + 254 = 14334;
    // with 12 index bits, gamma 4 and low 5 give 4096 + 5 = 4101.
    std::uint32_t offset;
    // Extra length that depends on the offset. The cases put it at 4 up to 127, 0 from 128 to 638,
    // 1 from 639 to 14334, 2 from 14335 to 65535, and 3 at 65536.
    std::uint32_t bonus;
};

void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << c.name;
}

class NewOffsetMatchTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(NewOffsetMatchTest, CopiesFromOffsetWithLengthBonus) {
    const OffsetCase& c = GetParam();
    // The next multiple of 256 above the offset, because raw runs take whole blocks of 256 and the
    // match needs at least offset bytes behind it. Offset 127 gives 256 bytes, offset 256 gives
    // 512.
    Bytes expected = Pattern((c.offset / 256 + 1) * 256);
    StreamBuilder s;
    s.RawRuns(expected);
    if (c.indexBitCode != 0) {
        s.IndexBits(c.indexBitCode, c.indexBits);
    }
    s.NewOffsetMatch(c.gamma, c.low, c.indexBits, 2).RepeatMatch(2).End();
    // 2 + bonus bytes for the match and 2 for the repeat match, which gets no bonus. Each byte is
    // read from the output made so far, so the model also holds when a copy overlaps itself.
    for (std::uint32_t i = 0; i < 2 + c.bonus + 2; i++) {
        expected.push_back(expected[expected.size() - c.offset]);
    }

    auto size = static_cast<std::uint32_t>(expected.size());
    Decoded d = Decode(s.StreamFor(expected), size);
    EXPECT_EQ(d.returned, size);
    EXPECT_EQ(d.buffer, expected);
}

std::string OffsetName(const testing::TestParamInfo<OffsetCase>& info) {
    return info.param.name;
}

// Pairs on both sides of each length threshold, then other index-bit widths set with m = 1, 2 and
// 3.
INSTANTIATE_TEST_SUITE_P(
    Offsets, NewOffsetMatchTest,
    testing::Values(OffsetCase{"Offset127AddsFour", 0, 8, 3, 127, 127, 4},
                    OffsetCase{"Offset128AddsNothing", 0, 8, 3, 128, 128, 0},
                    OffsetCase{"Offset200FromLow", 0, 8, 3, 200, 200, 0},
                    OffsetCase{"Offset256FromGamma", 0, 8, 4, 0, 256, 0},
                    OffsetCase{"Offset638AddsNothing", 0, 8, 5, 126, 638, 0},
                    OffsetCase{"Offset639AddsOne", 0, 8, 5, 127, 639, 1},
                    OffsetCase{"Offset14334AddsOne", 0, 8, 58, 254, 14334, 1},
                    OffsetCase{"Offset14335AddsTwo", 0, 8, 58, 255, 14335, 2},
                    OffsetCase{"Offset65535AddsTwo", 0, 8, 258, 255, 65535, 2},
                    OffsetCase{"Offset65536AddsThree", 0, 8, 259, 0, 65536, 3},
                    OffsetCase{"NineIndexBitsMake512", 1, 9, 4, 0, 512, 0},
                    OffsetCase{"TwelveIndexBitsInFiveBitField", 2, 12, 4, 5, 4101, 1},
                    OffsetCase{"FourIndexBitsInSixBitField", 3, 4, 5, 3, 35, 4}),
    OffsetName);

// A copy from a distance shorter than its length repeats the last `distance` bytes, however wide
// the decoder copies; cut one byte short of its end it writes all but that byte and fails. The
// short match only sets the distance: distinct literals after it leave exactly `distance` bytes of
// the pattern before the copy. The lengths cross the word sizes, and the longest ones need gamma
// values of 15 and 16 bit pairs.
TEST(OverlappingCopy, RepeatsThePeriodOfItsDistance) {
    const std::string text = "0123456789abcdef";
    const std::string pattern = "ghijklmnopqrstuv";
    // No distance may exceed 16, the length of both text and pattern: the short match has to reach
    // back into text, and the repeat match must find its whole period in pattern.
    for (std::uint32_t distance : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 16u}) {
        for (std::uint32_t length : {2u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u, 65535u, 70000u}) {
            SCOPED_TRACE("distance " + std::to_string(distance) + ", length " +
                         std::to_string(length));
            StreamBuilder s = Text(text);
            // For distance 3 the pattern ends in tuv, so a repeat match of 7 must add tuvtuvt.
            s.ShortMatch(distance, 0).Literals(pattern).RepeatMatch(length).End();
            Bytes expected = ToBytes(text);
            // The short match with m = 0 copies two bytes.
            for (std::uint32_t i = 0; i < 2; i++) {
                expected.push_back(expected[expected.size() - distance]);
            }
            expected.insert(expected.end(), pattern.begin(), pattern.end());
            for (std::uint32_t i = 0; i < length; i++) {
                expected.push_back(expected[expected.size() - distance]);
            }
            auto size = static_cast<std::uint32_t>(expected.size());

            Decoded whole = Decode(s.StreamFor(expected), size);
            EXPECT_EQ(whole.returned, size);
            EXPECT_EQ(whole.buffer, expected);

            // Checksum 0 turns the check off, so that the missing byte of room is the one reason
            // to fail.
            Decoded cut = Decode(s.Stream(size, 0), size - 1);
            EXPECT_EQ(cut.returned, 0u);
            EXPECT_EQ(cut.buffer, Bytes(expected.begin(), expected.end() - 1));
        }
    }
}

TEST(StreamChecksum, MatchesTheWorkedExampleWords) {
    Bytes abcabc = ToBytes("abcabc");
    EXPECT_EQ(StreamChecksum(abcabc.data(), 4), 0xA3A5A6A2u);
    EXPECT_EQ(StreamChecksum(abcabc.data(), 6), 0xC1CCCAC2u);
    // Fewer than four bytes give 0, which is why the cases declaring one to three bytes with
    // checksum 1 have to fail.
    EXPECT_EQ(StreamChecksum(abcabc.data(), 3), 0u);
    Bytes nine = ToBytes("abcdefghi");
    EXPECT_EQ(StreamChecksum(nine.data(), 8), 0xC5C3C1CCu);
    // The ninth byte lies beyond the last whole word and still has to change the result.
    EXPECT_EQ(StreamChecksum(nine.data(), 9), 0xFDFCE7FFu);
}

} // namespace
