// Benchmarks of the launcher's stream decoder and CRC-32 against zlib and LZ4, and of the encoder's
// output size against zlib and xz, on corpora named on the command line as NAME=DIRECTORY. Google
// Benchmark's own flags (--benchmark_*) may come before or after them.
#include "bench/compressed_corpus.h"
#include "bench/measurements.h"
#include "bench/rate_collector.h"
#include "bench/ratio_table.h"
#include "pack/crc32.h"

#include <benchmark/benchmark.h>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFailureExitCode = 1;

// Splits at the first '=', so "docs=/data/a=b" gives the name "docs" and the directory
// "/data/a=b". A missing '=' or an empty name throws, which main reports before it exits with
// kFailureExitCode.
bench::Corpus LoadCorpusArgument(const std::string& argument) {
    const std::size_t separator = argument.find('=');
    if (separator == std::string::npos || separator == 0) {
        throw std::invalid_argument("expected NAME=DIRECTORY, got " + argument);
    }
    return bench::LoadCorpus(argument.substr(0, separator), argument.substr(separator + 1));
}

std::vector<bench::PreparedCorpus> PrepareCorpora(int argc, char** argv) {
    std::vector<bench::PreparedCorpus> corpora;
    for (int i = 1; i < argc; ++i) {
        bench::Corpus corpus = LoadCorpusArgument(argv[i]);
        // Printed while corpus still owns its data, since the move below empties it. std::endl
        // flushes, so the line shows before the long compression starts.
        std::cout << "corpus " << corpus.name << ": " << corpus.members.size() << " files, "
                  << bench::TotalSize(corpus) << " bytes; compressing and verifying" << std::endl;
        bench::VerifyCrcAgreement(corpus);
        corpora.push_back(bench::PrepareCorpus(std::move(corpus)));
    }
    return corpora;
}

// The registered benchmarks keep references into the elements of corpora, so the vector must
// neither reallocate nor be destroyed before they have run.
void RegisterBenchmarks(const std::vector<bench::PreparedCorpus>& corpora) {
    for (const auto& prepared : corpora) {
        for (const auto& form : prepared.forms) {
            if (!bench::IsXz(form.codec)) {
                bench::RegisterDecode(prepared.corpus, form);
            }
        }
        bench::RegisterCrc(prepared.corpus, bench::Crc::Ours);
        bench::RegisterCrc(prepared.corpus, bench::Crc::Zlib);
    }
}

void RunAndSummarise(const std::vector<bench::PreparedCorpus>& corpora) {
    bench::RateCollector collector(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                         : benchmark::ConsoleReporter::OO_None);
    // The run fills the collector, so the ratio table can only be printed afterwards. The size
    // table needs no timings and is complete even if a filter leaves benchmarks out.
    benchmark::RunSpecifiedBenchmarks(&collector);
    bench::PrintSizeTable(std::cout, corpora);
    bench::PrintRatioTable(std::cout, corpora, collector.BytesPerSecond());
}

} // namespace

int main(int argc, char** argv) {
    // Removes the flags it recognises from argv and lowers argc, so what remains after argv[0] is
    // taken as corpora.
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " [--benchmark_...] NAME=DIRECTORY...\n";
        return kUsageExitCode;
    }
    try {
        // Must come before PrepareCorpora, whose CRC comparison already calls the launcher's
        // Crc32.
        InitCrc32Table();
        const std::vector<bench::PreparedCorpus> corpora = PrepareCorpora(argc, argv);
        RegisterBenchmarks(corpora);
        RunAndSummarise(corpora);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return kFailureExitCode;
    }
    benchmark::Shutdown();
    return 0;
}
