#pragma once
// A corpus in one codec's compressed form, member by member.
#include <cstdint>
#include <vector>

#include "bench/codecs.h"
#include "bench/corpus.h"

namespace bench {

struct CompressedCorpus {
    Codec codec;
    std::vector<std::vector<uint8_t>> members; // in the order of Corpus::members
    uint64_t size = 0;                         // all compressed members together
};

// Compresses every member, all at once: the time it takes is not what is measured.
CompressedCorpus CompressCorpus(const Corpus& corpus, Codec codec);

// Decodes every member once and throws std::runtime_error, naming the member, unless it comes
// back as exactly the original bytes; timing a decoder that returns wrong data would be worthless.
void VerifyRoundTrip(const Corpus& corpus, const CompressedCorpus& compressed);

// A corpus with its compressed form in every codec of kAllCodecs, in that order, each one verified.
struct PreparedCorpus {
    Corpus corpus;
    std::vector<CompressedCorpus> forms;
};

PreparedCorpus PrepareCorpus(Corpus corpus);

// Throws std::logic_error when the codec has no form in prepared.
const CompressedCorpus& FormOf(const PreparedCorpus& prepared, Codec codec);

} // namespace bench
