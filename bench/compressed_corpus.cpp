/*
 * Turns a loaded corpus into one compressed form per codec, checking each result by decoding it.
 * The work is spread over threads as one job per pair of codec and member, and the sizes are added
 * up once all jobs have ended.
 */
#include "bench/compressed_corpus.h"

#include "bench/parallel_for.h"

#include <stdexcept>
#include <utility>

namespace bench {

namespace {

void VerifyRoundTrip(const std::string& corpusName, const Member& original, Codec codec,
                     const std::vector<std::uint8_t>& compressed) {
    std::vector<std::uint8_t> decoded(original.bytes.size());
    const std::size_t written = Decompress(codec, compressed, decoded);
    // Both tests are needed: decoded starts out zero-filled, so a decoder that stopped short of a
    // member's trailing zeros would still pass the comparison of bytes.
    if (written != original.bytes.size() || decoded != original.bytes) {
        throw std::runtime_error(CodecName(codec) + " does not round-trip " + corpusName + "/" +
                                 original.name);
    }
}

} // namespace

PreparedCorpus PrepareCorpus(Corpus corpus) {
    PreparedCorpus prepared{std::move(corpus), {}};
    const std::size_t memberCount = prepared.corpus.members.size();
    for (const Codec codec : kAllCodecs) {
        // Every slot exists before the threads start, so each job writes only its own vector and
        // needs no lock.
        prepared.forms.push_back({codec, std::vector<std::vector<std::uint8_t>>(memberCount), 0});
    }

    ParallelFor(prepared.forms.size() * memberCount, [&prepared, memberCount](std::size_t job) {
        // With 3 members, job 7 is form 7 / 3 = 2 and member 7 % 3 = 1.
        CompressedCorpus& form = prepared.forms[job / memberCount];
        const Member& member = prepared.corpus.members[job % memberCount];
        std::vector<std::uint8_t>& compressed = form.members[job % memberCount];
        compressed = Compress(form.codec, member.bytes);
        VerifyRoundTrip(prepared.corpus.name, member, form.codec, compressed);
    });

    for (auto& form : prepared.forms) {
        for (const auto& member : form.members) {
            form.size += member.size();
        }
    }
    return prepared;
}

const CompressedCorpus& FormOf(const PreparedCorpus& prepared, Codec codec) {
    for (const auto& form : prepared.forms) {
        if (form.codec == codec) {
            return form;
        }
    }
    throw std::logic_error("corpus " + prepared.corpus.name + " has no " + CodecName(codec));
}

} // namespace bench
