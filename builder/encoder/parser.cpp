/*
 * Run walks from begin to the window's end; at each position ChooseCopy has FindBest price the
 * candidate copies and may put a copy off to a later byte. Gains are bits saved against literals,
 * so copies of different lengths compare directly. The distance of a taken copy becomes the last
 * offset that prices the candidates after it, so spans must be settled in order. The finder has to
 * be brought up to a position before that position is searched.
 */
#include "builder/encoder/parser.h"

#include "builder/encoder/code_costs.h"
#include "builder/encoder/match_finder.h"
#include "builder/encoder/parse_run.h"

#include <algorithm>

namespace encoder {

namespace {

// Incompressible data ends up in raw runs, where a missed copy costs little: after a long stretch
// without copies the search skips positions, one more for every kSinglesPerSkip bytes of it.
constexpr std::uint32_t kSinglesPerSkip = 128;
// Reached after 1920 singles in a row: 1 + 1920 / 128 = 16.
constexpr std::uint32_t kMaxSkip = 16;

struct Candidate {
    std::uint32_t length = 0; // 0: no copy pays
    std::uint32_t distance = 0;
    std::int64_t gain = 0; // bits saved against writing the bytes as literals
};

class Parser {
  public:
    // The start handed to the finder lies kShortHistoryBytes before begin, or at 0 when begin is
    // smaller than that, since the unsigned subtraction would wrap.
    Parser(std::span<const std::uint8_t> input, std::uint32_t begin, const LevelSettings& settings,
           const CostModel& model, const LazyChains& chains)
        : input_(input), size_(static_cast<std::uint32_t>(input.size())), begin_(begin),
          lastOffset_(StartingLastOffset(begin)), settings_(settings), model_(model),
          literalBits_(LiteralCodeBits(model.literalWidth)),
          finder_(input, settings.chainDepths, chains,
                  begin - std::min(begin, kShortHistoryBytes)) {}

    SpanList Run(const ParseProgress& progress);
    const SearchWork& Work() const { return finder_.Work(); }

  private:
    Candidate ChooseCopy(std::uint32_t& pos, SpanList& spans);
    Candidate FindBest(std::uint32_t pos);
    void Offer(Candidate& best, std::uint32_t length, std::uint32_t distance) const;
    void OfferWithShortCut(Candidate& best, std::uint32_t length, std::uint32_t distance) const;
    std::int64_t SingleGain(std::uint32_t pos) const;

    std::span<const std::uint8_t> input_;
    std::uint32_t size_;
    std::uint32_t begin_;
    // Changes only when Run takes a copy. The singles ChooseCopy writes leave it alone, so it
    // holds for all the candidates weighed there.
    std::uint32_t lastOffset_;
    LevelSettings settings_;
    CostModel model_;
    std::uint32_t literalBits_;
    MatchFinder finder_;
};

SpanList Parser::Run(const ParseProgress& progress) {
    SpanList spans;
    std::uint32_t pos = begin_;
    ProgressReports reports(begin_, progress);
    std::uint32_t singlesInRow = 0;
    while (pos < size_) {
        Candidate best = ChooseCopy(pos, spans);
        if (best.length == 0) {
            // After 300 counted singles, 1 + 300 / 128 = 3 bytes go out before the next search.
            // The last bound keeps the span inside the window.
            std::uint32_t singles =
                std::min({1 + singlesInRow / kSinglesPerSkip, kMaxSkip, size_ - pos});
            AppendSpan(spans, {SpanKind::Singles, singles, 0});
            pos += singles;
            singlesInRow += singles;
        } else {
            AppendSpan(spans, {SpanKind::Copy, best.length, best.distance});
            lastOffset_ = best.distance;
            pos += best.length;
            singlesInRow = 0;
        }
        reports.Reached(pos);
    }
    return spans;
}

// Lazy evaluation: a byte written on its own may open a copy that saves more. Such bytes go to
// spans and move pos on; the copy to take at pos is returned.
Candidate Parser::ChooseCopy(std::uint32_t& pos, SpanList& spans) {
    finder_.AddUpTo(pos);
    Candidate best = FindBest(pos);
    for (std::uint32_t step = 0;
         best.length != 0 && best.length < settings_.lazyCutoff && step < settings_.lazySteps;
         ++step) {
        finder_.AddUpTo(pos + 1);
        Candidate next = FindBest(pos + 1);
        // The copy at pos stays unless waiting saves strictly more. With gains of 10 here and 9 at
        // the next byte, a byte that saves 2 on its own tips it: 2 + 9 > 10.
        if (SingleGain(pos) + next.gain <= best.gain) {
            break;
        }
        AppendSpan(spans, {SpanKind::Singles, 1, 0});
        ++pos;
        // This may be empty, when the single alone saves more than the copy did; the loop then
        // ends and Run goes on with singles.
        best = next;
    }
    return best;
}

// The last offset is offered first, then the nearest pair and triple, then the chain matches. As
// only a larger gain replaces best, a tie keeps the earlier offer.
Candidate Parser::FindBest(std::uint32_t pos) {
    Candidate best;
    if (size_ - pos < kMinGammaValue) {
        return best;
    }
    // A last offset above pos would reach before the input's first byte.
    if (lastOffset_ != kNoLastOffset && lastOffset_ <= pos) {
        std::uint32_t length = finder_.MatchLength(pos, lastOffset_);
        Offer(best, length, lastOffset_);
        if (length >= settings_.niceLength) {
            return best;
        }
    }
    for (std::uint32_t distance :
         {finder_.NearestPairDistance(pos), finder_.NearestTripleDistance(pos)}) {
        if (distance != 0) {
            OfferWithShortCut(best, finder_.MatchLength(pos, distance), distance);
        }
    }
    for (const Match& match : finder_.FindMatches(pos, settings_.niceLength)) {
        OfferWithShortCut(best, match.length, match.distance);
    }
    return best;
}

void Parser::Offer(Candidate& best, std::uint32_t length, std::uint32_t distance) const {
    if (length < kMinGammaValue) {
        return;
    }
    CopyCoding coding = ChooseCopyCoding(length, distance, lastOffset_, model_.indexBits);
    if (coding.code == CopyCode::None) {
        return;
    }
    std::int64_t gain = std::int64_t{length} * literalBits_ - coding.bits;
    // The gain to beat starts at 0, so a copy that merely breaks even is never taken.
    if (gain > best.gain) {
        best = {length, distance, gain};
    }
}

// A close match too long for a short match may still be worth its first bytes as one.
void Parser::OfferWithShortCut(Candidate& best, std::uint32_t length,
                               std::uint32_t distance) const {
    Offer(best, length, distance);
    // The cut copy wins only if its code is shorter by more than the literal bits of the bytes it
    // gives up.
    if (distance <= STREAM_SHORT_MAX_DISTANCE && length > STREAM_SHORT_MAX_LENGTH) {
        Offer(best, STREAM_SHORT_MAX_LENGTH, distance);
    }
}

std::int64_t Parser::SingleGain(std::uint32_t pos) const {
    return std::int64_t{literalBits_} -
           SingleCodeBits(ChooseSingleCode(input_, pos), model_.literalWidth);
}

} // namespace

SpanList ParseInput(std::span<const std::uint8_t> window, std::uint32_t begin,
                    const LevelSettings& settings, const CostModel& model, const LazyChains& chains,
                    const ParseProgress& progress, SearchWork* work) {
    Parser parser(window, begin, settings, model, chains);
    return RunParser(parser, progress, work);
}

} // namespace encoder
