#pragma once
// A corpus in the compressed form of every codec, member by member, each member verified.
#include "bench/codecs.h"
#include "bench/corpus.h"

#include <cstdint>
#include <vector>

namespace bench {

struct CompressedCorpus {
    Codec codec;
    std::vector<std::vector<std::uint8_t>> members; // in the order of Corpus::members
    std::uint64_t size = 0;                         // all compressed members together
};

struct PreparedCorpus {
    Corpus corpus;
    std::vector<CompressedCorpus> forms; // in the order of kAllCodecs
};

// Compresses every member with every codec of kAllCodecs, many at once (the time it takes is not
// what is measured), and decodes each once: throws std::runtime_error, naming the codec and the
// member, unless it comes back as exactly the original bytes. Timing a decoder that returns wrong
// data would be worthless.
PreparedCorpus PrepareCorpus(Corpus corpus);

// Throws std::logic_error when the codec has no form in prepared.
const CompressedCorpus& FormOf(const PreparedCorpus& prepared, Codec codec);

} // namespace bench
