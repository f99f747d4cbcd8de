/*
 * Registers the timed decode and CRC-32 loops, and checks beforehand that both CRC-32
 * implementations agree. The benchmark names are built by functions that the summary also calls,
 * so a rate is found again under the name it was registered with. The registered lambdas run only
 * later, when the library starts the benchmarks, and read the corpora through references.
 */
#include "bench/measurements.h"

#include "pack/crc32.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <zlib.h>

namespace bench {

namespace {

std::uint32_t Checksum(Crc crc, const std::vector<std::uint8_t>& bytes) {
    if (crc == Crc::Ours) {
        return Crc32(bytes.data(), static_cast<u32>(bytes.size()));
    }
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Google Benchmark divides this total by the measured time to get bytes_per_second. Ten iterations
// over a corpus of 4000 bytes count as 40000.
void CountCorpusBytes(benchmark::State& state, const Corpus& corpus) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(TotalSize(corpus)));
}

} // namespace

std::string DecodeName(const std::string& corpus, Codec codec) {
    return "decode/" + corpus + "/" + CodecName(codec);
}

std::string CrcName(const std::string& corpus, Crc crc) {
    return "crc32/" + corpus + (crc == Crc::Ours ? "/ours" : "/zlib");
}

void VerifyCrcAgreement(const Corpus& corpus) {
    for (const auto& member : corpus.members) {
        if (Checksum(Crc::Ours, member.bytes) != Checksum(Crc::Zlib, member.bytes)) {
            throw std::runtime_error("Crc32 disagrees with zlib's crc32 on " + corpus.name + "/" +
                                     member.name);
        }
    }
}

void RegisterDecode(const Corpus& corpus, const CompressedCorpus& compressed) {
    benchmark::RegisterBenchmark(DecodeName(corpus.name, compressed.codec).c_str(),
                                 [&corpus, &compressed](benchmark::State& state) {
                                     // Allocated once, outside the timed loop, and large enough
                                     // for every member in turn.
                                     std::vector<std::uint8_t> output(LargestMember(corpus));
                                     for (auto _ : state) {
                                         for (std::size_t i = 0; i < corpus.members.size(); ++i) {
                                             // Cut to the member's original size, which Decompress
                                             // expects as the size of its output.
                                             const std::span<std::uint8_t> target(
                                                 output.data(), corpus.members[i].bytes.size());
                                             benchmark::DoNotOptimize(Decompress(
                                                 compressed.codec, compressed.members[i], target));
                                         }
                                         // Makes the compiler treat the decoded bytes as read, so
                                         // the writes to output cannot be dropped as dead.
                                         benchmark::ClobberMemory();
                                     }
                                     CountCorpusBytes(state, corpus);
                                 });
}

void RegisterCrc(const Corpus& corpus, Crc crc) {
    // crc is captured by value because the parameter is gone by the time the benchmark runs; the
    // corpus is captured by reference.
    benchmark::RegisterBenchmark(CrcName(corpus.name, crc).c_str(),
                                 [&corpus, crc](benchmark::State& state) {
                                     for (auto _ : state) {
                                         for (const auto& member : corpus.members) {
                                             benchmark::DoNotOptimize(Checksum(crc, member.bytes));
                                         }
                                     }
                                     CountCorpusBytes(state, corpus);
                                 });
}

} // namespace bench
