/*
 * Turns the spans of each part into codes in a BitWriter and counts every code in the TokenStats.
 * StreamCodes::Write starts the part's plan, then hands over the spans in order and advances the
 * position after each one. Position, last offset, literal setting and index-bit count carry over
 * from part to part, while the plan and the counters its switches refer to start afresh. Codes
 * that change a setting go out just before the literal or copy they are due at. End must come
 * once, after the last part.
 */
#include "builder/encoder/code_writer.h"

#include "builder/encoder/code_costs.h"

#include <stdexcept>

namespace encoder {

class CodeWriter {
  public:
    CodeWriter(BitWriter& bits, std::span<const std::uint8_t> input, TokenStats& stats)
        : bits_(bits), input_(input), stats_(stats) {}

    void Begin(const StreamPlan& plan);
    void LiteralWidth(const LiteralSetting& setting); // the first code of every stream
    void IndexBits(std::uint32_t indexBits); // at the start only when not the initial count
    void Singles(std::uint32_t pos, std::uint32_t length);
    void Copy(std::uint32_t length, std::uint32_t distance);
    void Raw(std::uint32_t pos, std::uint32_t length);
    void End();
    SpanStart Next() const { return {pos_, lastOffset_}; }
    void Advance(std::uint32_t length) { pos_ += length; }

  private:
    void Count(TokenKind kind) { ++stats_.counts[static_cast<std::size_t>(kind)]; }
    void Literal(std::uint8_t value);

    // The writer only refers to the bits, input and stats, so all three must outlive it.
    BitWriter& bits_;
    std::span<const std::uint8_t> input_;
    // Borrowed from the caller of Write; Begin replaces it before the next part reads it.
    const StreamPlan* plan_ = nullptr; // of the part being written
    TokenStats& stats_;
    std::uint32_t pos_ = 0;
    bool opened_ = false;
    std::uint32_t lastOffset_ = STREAM_INITIAL_LAST_OFFSET;
    // The setting last written to the stream, which can lag behind the plan until its next
    // literal.
    LiteralSetting literal_{};
    std::uint64_t literalsWritten_ = 0; // in the part
    std::size_t nextSwitch_ = 0;        // in plan_->literals
    std::uint32_t indexBits_ = STREAM_INITIAL_INDEX_BITS;
    std::uint64_t newOffsetCopies_ = 0; // in the part
    std::size_t nextIndexSwitch_ = 0;   // in plan_->offsets
};

// The stream opens with its first literal setting; a later part changes the setting only where
// its first switch differs.
void CodeWriter::Begin(const StreamPlan& plan) {
    plan_ = &plan;
    literalsWritten_ = 0;
    nextSwitch_ = 0;
    newOffsetCopies_ = 0;
    nextIndexSwitch_ = 0;
    const LiteralSetting& first = plan.literals.front().setting;
    if (!opened_) {
        stats_.literalWidth = first.width;
        stats_.literalBase = first.base;
        stats_.indexBits = plan.offsets.front().indexBits;
        LiteralWidth(first);
        opened_ = true;
    } else if (first.width == literal_.width && first.base == literal_.base) {
        // The setting already holds, so the switch counts as done. One that differs stays pending
        // until Literal reaches its number, so a part without literals writes no code for it.
        ++nextSwitch_;
    }
}

void CodeWriter::LiteralWidth(const LiteralSetting& setting) {
    bool wide = setting.width == kWideLiteralBits;
    bits_.Put(kNibblePrefix, kNibblePrefixBits);
    bits_.Put(0, STREAM_NIBBLE_BITS);
    bits_.Put(0, 1); // not a raw run
    bits_.Put(wide ? 1 : 0, 1);
    if (!wide) {
        bits_.Put(setting.base, STREAM_LITERAL_BASE_BITS);
    }
    Count(TokenKind::LiteralWidth);
    literal_ = setting;
    // Moves past the switch for both callers, Begin and Literal, or the next literal could write
    // the same code again.
    ++nextSwitch_;
}

// A literal-width code goes before the literal that its switch names.
void CodeWriter::Literal(std::uint8_t value) {
    if (nextSwitch_ < plan_->literals.size() &&
        plan_->literals[nextSwitch_].literal == literalsWritten_) {
        LiteralWidth(plan_->literals[nextSwitch_].setting);
    }
    bits_.Put(kLiteralPrefix, kLiteralPrefixBits);
    // The difference wraps modulo 256, so a 7-bit range may run past 255: with base 0xF0, the byte
    // 0x05 becomes 0x15.
    bits_.Put(static_cast<std::uint8_t>(value - literal_.base), literal_.width);
    Count(TokenKind::Literal);
    ++literalsWritten_;
}

void CodeWriter::IndexBits(std::uint32_t indexBits) {
    // The code is a short match with distance 0, its length field giving the width of the count
    // that follows. IndexCodeBits makes that field at least 1, which tells the code from End's 0.
    std::uint32_t valueBits = IndexCodeBits(indexBits) - kShortMatchBits;
    bits_.Put(kShortPrefix, kShortPrefixBits);
    bits_.Put(0, STREAM_SHORT_DISTANCE_BITS);
    bits_.Put(valueBits - STREAM_INDEX_CODE_WIDTH_BASE, STREAM_SHORT_LENGTH_BITS);
    bits_.Put(indexBits, valueBits);
    Count(TokenKind::IndexBits);
    indexBits_ = indexBits;
}

void CodeWriter::Singles(std::uint32_t pos, std::uint32_t length) {
    for (std::uint32_t end = pos + length; pos < end; ++pos) {
        switch (ChooseSingleCode(input_, pos)) {
        case SingleCode::ZeroByte:
            bits_.Put(kNibblePrefix, kNibblePrefixBits);
            bits_.Put(STREAM_NIBBLE_ZERO_BYTE, STREAM_NIBBLE_BITS);
            Count(TokenKind::ZeroByte);
            break;
        case SingleCode::NearCopy:
            bits_.Put(kNibblePrefix, kNibblePrefixBits);
            // Distance 1 takes the first near value, and each further distance the next one.
            bits_.Put(NearDistance(input_, pos) - 1 + STREAM_NIBBLE_NEAR_FIRST, STREAM_NIBBLE_BITS);
            Count(TokenKind::NearCopy);
            break;
        case SingleCode::Literal:
            Literal(input_[pos]);
            break;
        }
    }
}

// An index-bit code goes before the new-offset match that its switch names.
void CodeWriter::Copy(std::uint32_t length, std::uint32_t distance) {
    // The plan numbers copies by this test, not by the code chosen below. That choice depends on
    // the index bits, which the plan itself sets, so counting by it would be circular.
    if (OnlyNewOffsetWrites(length, distance, lastOffset_)) {
        if (nextIndexSwitch_ < plan_->offsets.size() &&
            plan_->offsets[nextIndexSwitch_].match == newOffsetCopies_) {
            std::uint32_t indexBits = plan_->offsets[nextIndexSwitch_++].indexBits;
            // A switch to the count in force is used up without a code, as when a part opens with
            // the count the last one ended on.
            if (indexBits != indexBits_) {
                IndexBits(indexBits);
            }
        }
        ++newOffsetCopies_;
    }
    // Chosen only after a pending switch, because the cost and the layout of a new-offset match
    // follow the count now in force.
    CopyCoding coding = ChooseCopyCoding(length, distance, lastOffset_, indexBits_);
    switch (coding.code) {
    case CopyCode::Repeat:
        bits_.Put(kMatchPrefix, kMatchPrefixBits);
        bits_.PutGamma(STREAM_REPEAT_GAMMA);
        bits_.PutGamma(length);
        Count(TokenKind::RepeatMatch);
        break;
    case CopyCode::Short:
        bits_.Put(kShortPrefix, kShortPrefixBits);
        bits_.Put(distance, STREAM_SHORT_DISTANCE_BITS);
        bits_.Put(length - STREAM_SHORT_MIN_LENGTH, STREAM_SHORT_LENGTH_BITS);
        Count(TokenKind::ShortMatch);
        break;
    case CopyCode::NewOffset:
        bits_.Put(kMatchPrefix, kMatchPrefixBits);
        // The offset is split: with 8 index bits, distance 1000 gives 3 for the gamma code and 232
        // for the low bits. The length comes last, since its bonus depends on the distance.
        bits_.PutGamma((distance >> indexBits_) + STREAM_OFFSET_GAMMA_BASE);
        bits_.Put(distance, indexBits_);
        bits_.PutGamma(length - LengthBonus(distance));
        Count(TokenKind::NewOffsetMatch);
        break;
    case CopyCode::None:
        throw std::logic_error("encoder: a copy that no code can express reached the writer");
    }
    // Short matches set the last offset too, whereas near copies, which Singles writes, leave it
    // alone.
    lastOffset_ = distance;
}

// length must be a positive multiple of STREAM_RAW_RUN_LENGTH, as whole runs are written. The
// bytes do not count as literals, so they bring no literal switch closer.
void CodeWriter::Raw(std::uint32_t pos, std::uint32_t length) {
    bits_.Put(kNibblePrefix, kNibblePrefixBits);
    bits_.Put(0, STREAM_NIBBLE_BITS);
    bits_.Put(1, 1); // a raw run
    for (std::uint32_t end = pos + length; pos < end;) {
        for (std::uint32_t runEnd = pos + STREAM_RAW_RUN_LENGTH; pos < runEnd; ++pos) {
            bits_.Put(input_[pos], STREAM_RAW_BYTE_BITS);
        }
        // Set when another run follows: 512 bytes in runs of 256 give a 1 after the first and a 0
        // after the second.
        bits_.Put(pos < end ? 1 : 0, 1);
    }
    Count(TokenKind::RawRun);
    stats_.rawBytes += length;
}

void CodeWriter::End() {
    bits_.Put(kShortPrefix, kShortPrefixBits);
    bits_.Put(0, STREAM_SHORT_DISTANCE_BITS);
    bits_.Put(0, STREAM_SHORT_LENGTH_BITS);
    Count(TokenKind::End);
}

StreamCodes::StreamCodes(BitWriter& bits, std::span<const std::uint8_t> input, TokenStats& stats)
    : writer_(std::make_unique<CodeWriter>(bits, input, stats)) {}

// Defined here, where CodeWriter is complete, because unique_ptr needs the full type to delete it.
StreamCodes::~StreamCodes() = default;

void StreamCodes::Write(const SpanList& spans, const StreamPlan& plan) {
    writer_->Begin(plan);
    for (const Span& span : spans) {
        // Spans hold no position of their own; each begins where the lengths before it end.
        std::uint32_t pos = writer_->Next().pos;
        switch (span.kind) {
        case SpanKind::Singles:
            writer_->Singles(pos, span.length);
            break;
        case SpanKind::Copy:
            writer_->Copy(span.length, span.distance);
            break;
        case SpanKind::Raw:
            writer_->Raw(pos, span.length);
            break;
        }
        writer_->Advance(span.length);
    }
}

SpanStart StreamCodes::Next() const {
    return writer_->Next();
}

void StreamCodes::End() {
    writer_->End();
}

} // namespace encoder
