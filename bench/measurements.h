#pragma once
// The timed benchmarks, registered with Google Benchmark under names that the ratio table looks up.
// Each iteration goes over the whole corpus, so throughput is in bytes of the original data.
#include "bench/compressed_corpus.h"
#include "bench/corpus.h"

#include <string>

namespace bench {

enum class Crc {
    Ours, // Crc32 of the launcher: one table lookup per byte
    Zlib, // zlib's crc32
};

std::string DecodeName(const std::string& corpus, Codec codec);
std::string CrcName(const std::string& corpus, Crc crc);

// Throws std::runtime_error, naming the member, unless both give the same CRC-32 for every member.
void VerifyCrcAgreement(const Corpus& corpus);

// Both keep references: corpus and compressed must outlive the benchmark run.
void RegisterDecode(const Corpus& corpus, const CompressedCorpus& compressed);
void RegisterCrc(const Corpus& corpus, Crc crc);

} // namespace bench
