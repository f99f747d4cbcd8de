#include "builder/encoder/optimal_parser.h"

#include "builder/encoder/binary_tree.h"
#include "builder/encoder/code_costs.h"
#include "builder/encoder/parse_run.h"

#include <algorithm>
#include <array>
#include <vector>

namespace encoder {

namespace {

// One shortest-path search covers this many positions; its path is then fixed, so the memory of
// the search stays the same whatever the input's size.
constexpr std::uint32_t kChunkPositions = 1u << 12;
// Paths kept per position, each leaving a different last offset: a dearer path may pay off
// through the repeat matches its offset makes cheap.
constexpr std::uint32_t kPathsPerPosition = 4;
constexpr std::uint32_t kUnreached = UINT32_MAX;
// A byte outside the range of 7-bit literals: dearer than any path around it.
constexpr std::uint32_t kUnwritableLiteralBits = 1u << 16;

// One way to reach a position, and the step that ends there. A step is shorter than the nice
// length, so its length fits in half a word, and the four paths of a position in one cache line.
struct Arrival {
    std::uint32_t bits = kUnreached;
    std::uint16_t length = 0;   // 1 with distance 0 for a single byte, else a copy
    std::uint16_t fromPath = 0; // which of the paths at the step's start it continues
    std::uint32_t distance = 0;
    // What the path leaves for a repeat match; no path leaves kUnreached, so an unreached slot
    // never has the last offset of a path.
    std::uint32_t lastOffset = kUnreached;
};

Arrival Reached(std::uint32_t bits, std::uint32_t length, std::uint32_t distance,
                std::uint32_t lastOffset, std::uint32_t fromPath) {
    return {bits, static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(fromPath),
            distance, lastOffset};
}

struct alignas(64) Arrivals : std::array<Arrival, kPathsPerPosition> {};
static_assert(sizeof(Arrivals) == 64);

struct LongCopy {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
};

// A copy from the distance of the copy that ended the path only goes on with that copy: the
// longer forms of that copy were priced where it began, each in one code rather than two, so they
// reach the same positions for fewer bits.
bool Continues(const Arrival& arrival, std::uint32_t distance) {
    return arrival.distance != 0 && arrival.distance == distance;
}

std::uint32_t CheapestPath(const Arrivals& arrivals) {
    std::uint32_t best = 0;
    for (std::uint32_t path = 1; path < kPathsPerPosition; ++path) {
        if (arrivals[path].bits < arrivals[best].bits) {
            best = path;
        }
    }
    return best;
}

class OptimalParser {
  public:
    OptimalParser(std::span<const std::uint8_t> window, std::uint32_t begin,
                  const LevelSettings& settings, const CostModel& model, const PrefixChain* far)
        : window_(window), size_(static_cast<std::uint32_t>(window.size())), begin_(begin),
          settings_(settings), model_(model),
          tree_(window, begin - std::min(begin, kTreeHistoryBytes), settings.treeDepth,
                settings.niceLength, far),
          arrivals_(kChunkPositions + settings.niceLength + 1) {}

    SpanList Run(const ParseProgress& progress);
    const SearchWork& Work() const { return tree_.Work(); }

  private:
    struct End {
        std::uint32_t cur;
        std::uint32_t path;
    };

    End SearchChunk(std::uint32_t pos, std::uint32_t lastOffset, LongCopy& longCopy);
    void Keep(std::uint32_t at, const Arrival& arrival);
    void OfferCopies(std::uint32_t cur, std::uint32_t path, std::uint32_t from, std::uint32_t to,
                     std::uint32_t distance);
    std::uint32_t RepeatLength(std::uint32_t at, const Arrival& arrival,
                               std::uint32_t cap = UINT32_MAX);
    std::uint32_t SingleBits(std::uint32_t pos) const;
    void AppendPath(End end, SpanList& spans);

    std::span<const std::uint8_t> window_;
    std::uint32_t size_;
    std::uint32_t begin_;
    LevelSettings settings_;
    CostModel model_;
    BinaryTree tree_;
    std::vector<Arrivals> arrivals_; // per position of the chunk, from its start
    std::uint32_t reach_ = 0;        // the farthest position of the chunk reached so far
    std::vector<Arrival> steps_;
};

SpanList OptimalParser::Run(const ParseProgress& progress) {
    while (tree_.Position() < begin_) {
        tree_.Insert();
    }
    SpanList spans;
    std::uint32_t pos = begin_;
    std::uint32_t lastOffset = StartingLastOffset(begin_);
    ProgressReports reports(begin_, progress);
    while (pos < size_) {
        LongCopy longCopy;
        End end = SearchChunk(pos, lastOffset, longCopy);
        AppendPath(end, spans);
        lastOffset = arrivals_[end.cur][end.path].lastOffset;
        pos += end.cur;
        if (longCopy.length != 0) {
            AppendSpan(spans, {SpanKind::Copy, longCopy.length, longCopy.distance});
            lastOffset = longCopy.distance;
            pos += longCopy.length;
            while (tree_.Position() < pos) {
                tree_.Insert();
            }
        }
        reports.Reached(pos);
    }
    return spans;
}

// Positions are settled in order: every step into a position starts before it, so its paths are
// known once the search gets there. Every path goes on by a single byte and by a repeat match;
// the matches found go on from the cheapest path only, as their cost does not depend on the path
// unless they repeat its offset. A copy of niceLength bytes or more is taken without pricing the
// ways around it; it ends the chunk and is returned in longCopy.
OptimalParser::End OptimalParser::SearchChunk(std::uint32_t pos, std::uint32_t lastOffset,
                                              LongCopy& longCopy) {
    std::fill_n(arrivals_.begin(), reach_ + 1, Arrivals{});
    arrivals_[0][0] = Reached(0, 0, 0, lastOffset, 0);
    reach_ = 0;
    std::uint32_t cur = 0;
    for (; cur < kChunkPositions && pos + cur < size_; ++cur) {
        std::uint32_t at = pos + cur;
        std::span<const Match> matches = tree_.FindAndInsert();
        std::uint32_t best = CheapestPath(arrivals_[cur]);
        std::uint32_t repeatLength = RepeatLength(at, arrivals_[cur][best]);
        std::uint32_t matchLength = matches.empty() ? 0 : matches.back().length;
        if (std::max(repeatLength, matchLength) >= settings_.niceLength) {
            longCopy = repeatLength >= matchLength
                           ? LongCopy{repeatLength, arrivals_[cur][best].lastOffset}
                           : LongCopy{matchLength, matches.back().distance};
            return {cur, best};
        }
        std::uint32_t singleBits = SingleBits(at);
        for (std::uint32_t path = 0; path < kPathsPerPosition; ++path) {
            const Arrival& arrival = arrivals_[cur][path];
            if (arrival.bits == kUnreached) {
                continue;
            }
            Keep(cur + 1, Reached(arrival.bits + singleBits, 1, 0, arrival.lastOffset, path));
            if (Continues(arrival, arrival.lastOffset)) {
                continue;
            }
            // Only the cheapest path's copy may be long; the others are priced up to it.
            std::uint32_t length =
                path == best ? repeatLength : RepeatLength(at, arrival, settings_.niceLength - 1);
            OfferCopies(cur, path, kMinGammaValue, length, arrival.lastOffset);
        }
        std::uint32_t covered = kMinGammaValue - 1;
        for (const Match& match : matches) {
            if (!Continues(arrivals_[cur][best], match.distance)) {
                OfferCopies(cur, best, covered + 1, match.length, match.distance);
            }
            covered = match.length;
        }
    }
    return {cur, CheapestPath(arrivals_[cur])};
}

std::uint32_t OptimalParser::RepeatLength(std::uint32_t at, const Arrival& arrival,
                                          std::uint32_t cap) {
    std::uint32_t distance = arrival.lastOffset;
    return distance != kNoLastOffset && distance <= at ? tree_.MatchLength(at, distance, cap) : 0;
}

// Keeps the new path to at if it is cheaper than one leaving the same last offset, or else than
// the dearest one kept.
void OptimalParser::Keep(std::uint32_t at, const Arrival& arrival) {
    Arrivals& target = arrivals_[at];
    Arrival* replaced = &target[0];
    for (Arrival& kept : target) {
        if (kept.lastOffset == arrival.lastOffset) {
            replaced = &kept;
            break;
        }
        if (kept.bits > replaced->bits) {
            replaced = &kept;
        }
    }
    if (arrival.bits >= replaced->bits) {
        return;
    }
    *replaced = arrival;
    reach_ = std::max(reach_, at);
}

// Copies of from..to bytes from distance, each priced with the code that writes it cheapest. The
// path they start from is read once: they only reach later positions.
void OptimalParser::OfferCopies(std::uint32_t cur, std::uint32_t path, std::uint32_t from,
                                std::uint32_t to, std::uint32_t distance) {
    Arrival start = arrivals_[cur][path];
    CopyCosts costs(distance, start.lastOffset, model_.indexBits);
    for (std::uint32_t length = from; length <= to; ++length) {
        CopyCoding coding = costs.Of(length);
        if (coding.code != CopyCode::None) {
            Keep(cur + length, Reached(start.bits + coding.bits, length, distance, distance, path));
        }
    }
}

std::uint32_t OptimalParser::SingleBits(std::uint32_t pos) const {
    SingleCode code = ChooseSingleCode(window_, pos);
    bool unwritable =
        code == SingleCode::Literal && model_.literalWidth == kNarrowLiteralBits &&
        static_cast<std::uint8_t>(window_[pos] - model_.literalBase) >= kNarrowLiteralRange;
    return unwritable ? kUnwritableLiteralBits : SingleCodeBits(code, model_.literalWidth);
}

void OptimalParser::AppendPath(End end, SpanList& spans) {
    steps_.clear();
    for (std::uint32_t at = end.cur, path = end.path; at != 0;) {
        const Arrival& step = arrivals_[at][path];
        steps_.push_back(step);
        at -= step.length;
        path = step.fromPath;
    }
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        if (step->distance == 0) {
            AppendSpan(spans, {SpanKind::Singles, 1, 0});
        } else {
            AppendSpan(spans, {SpanKind::Copy, step->length, step->distance});
        }
    }
}

} // namespace

SpanList ParseOptimally(std::span<const std::uint8_t> window, std::uint32_t begin,
                        const LevelSettings& settings, const CostModel& model,
                        const PrefixChain* far, const ParseProgress& progress, SearchWork* work) {
    OptimalParser parser(window, begin, settings, model, far);
    return RunParser(parser, progress, work);
}

} // namespace encoder
