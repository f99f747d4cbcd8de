#include "bench/compressed_corpus.h"

#include <future>
#include <stdexcept>
#include <utility>

namespace bench {

CompressedCorpus CompressCorpus(const Corpus& corpus, Codec codec) {
    std::vector<std::future<std::vector<uint8_t>>> pending;
    for (const auto& member : corpus.members)
        pending.push_back(std::async(std::launch::async,
                                     [codec, &member] { return Compress(codec, member.bytes); }));

    CompressedCorpus compressed{codec, {}, 0};
    for (auto& future : pending) {
        compressed.members.push_back(future.get());
        compressed.size += compressed.members.back().size();
    }
    return compressed;
}

void VerifyRoundTrip(const Corpus& corpus, const CompressedCorpus& compressed) {
    for (std::size_t i = 0; i < corpus.members.size(); ++i) {
        const auto& original = corpus.members[i].bytes;
        std::vector<uint8_t> decoded(original.size());
        const std::size_t written = Decompress(compressed.codec, compressed.members[i], decoded);
        if (written != original.size() || decoded != original)
            throw std::runtime_error(CodecName(compressed.codec) + " does not round-trip " +
                                     corpus.name + "/" + corpus.members[i].name);
    }
}

PreparedCorpus PrepareCorpus(Corpus corpus) {
    PreparedCorpus prepared{std::move(corpus), {}};
    std::vector<std::future<CompressedCorpus>> pending;
    for (const Codec codec : kAllCodecs)
        pending.push_back(std::async(std::launch::async, [&prepared, codec] {
            CompressedCorpus compressed = CompressCorpus(prepared.corpus, codec);
            VerifyRoundTrip(prepared.corpus, compressed);
            return compressed;
        }));
    for (auto& future : pending)
        prepared.forms.push_back(future.get());
    return prepared;
}

const CompressedCorpus& FormOf(const PreparedCorpus& prepared, Codec codec) {
    for (const auto& form : prepared.forms)
        if (form.codec == codec)
            return form;
    throw std::logic_error("corpus " + prepared.corpus.name + " has no " + CodecName(codec));
}

} // namespace bench
