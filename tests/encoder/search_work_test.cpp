// The search behind every level does a bounded amount of work per input byte, however repetitive
// the input, so that encoding time grows in step with the input's size. The work is counted
// rather than timed, so the bounds hold on any machine, sanitizers or not.
#include "builder/encoder/code_costs.h"
#include "builder/encoder/encoder.h"
#include "builder/encoder/levels.h"
#include "builder/encoder/optimal_parser.h"
#include "builder/encoder/parser.h"
#include "tests/encoder/sample_inputs.h"

#include <gtest/gtest.h>

namespace encoder_test {
namespace {

// Every level stays below about 16 chain steps and 42 matched bytes per input byte on these
// inputs. A search whose chain walk deepens as the chains fill, the way a 512-step walk of the
// 4-byte chain alone does, takes 29 to 61 steps per byte on the text, letters and mixed inputs,
// and compares 87 bytes per byte on the runs.
constexpr std::uint64_t kMaxChainStepsPerByte = 24;
constexpr std::uint64_t kMaxMatchedBytesPerByte = 64;
// The optimal parse measures the repeat match of each path it keeps, up to the nice length, and
// compares 350 bytes per byte on the runs; the other inputs stay below 100.
constexpr std::uint64_t kMaxOptimalMatchedBytesPerByte = 512;
constexpr std::size_t kInputSize = 1 << 20;

encoder::SearchWork SearchWorkOf(const Bytes& input, int level) {
    encoder::SearchWork work;
    encoder::LevelSettings settings = encoder::SettingsForLevel(level);
    encoder::CostModel model{encoder::kWideLiteralBits, STREAM_INITIAL_INDEX_BITS};
    if (settings.treeDepth != 0) {
        encoder::ParseOptimally(input, 0, settings, model, nullptr, {}, &work);
    } else {
        encoder::ParseInput(input, 0, settings, model,
                            encoder::LazyChains(input, settings.chainDepths), {}, &work);
    }
    return work;
}

class SearchWorkTest : public testing::TestWithParam<int> {};

TEST_P(SearchWorkTest, StaysWithinAConstantPerInputByte) {
    for (Shape shape : {Shape::Text, Shape::FewLetters, Shape::Runs, Shape::Mixed}) {
        SCOPED_TRACE(ShapeName(shape));
        Bytes input = MakeInput(shape, kInputSize);
        encoder::SearchWork work = SearchWorkOf(input, GetParam());
        printf("L%d %s steps %.1f matched %.1f\n", GetParam(), ShapeName(shape).c_str(),
               double(work.chainSteps) / input.size(), double(work.matchedBytes) / input.size());
        EXPECT_LE(work.chainSteps, kMaxChainStepsPerByte * input.size());
        bool optimal = encoder::SettingsForLevel(GetParam()).treeDepth != 0;
        EXPECT_LE(work.matchedBytes,
                  (optimal ? kMaxOptimalMatchedBytesPerByte : kMaxMatchedBytesPerByte) *
                      input.size());
    }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, SearchWorkTest,
                         testing::Range(encoder::kMinLevel, encoder::kMaxLevel + 1));

} // namespace
} // namespace encoder_test
