/*
 * Prints the two summary tables of a run. Speed ratios come from the collected rates, looked up by
 * the names the benchmarks were registered with, while size ratios come straight from the prepared
 * corpora and need no benchmark to have run. All rows go through PrintRow, which keeps headers and
 * values in the same columns. The order of values within a row follows the codec arrays, as does
 * the order of the headers.
 */
#include "bench/ratio_table.h"

#include "bench/measurements.h"

#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace bench {

namespace {

// Minimum widths: a longer label or value is not cut but pushes the rest of its row to the right.
constexpr int kCorpusWidth = 8;
constexpr int kMeasureWidth = 32;
constexpr int kValueWidth = 11;
constexpr int kRatioDecimals = 2;
constexpr const char* kMissing = "-";

using Ratio = std::optional<double>;

// A name that is absent, or a reference rate of 0 or less, gives no ratio instead of a division by
// zero. 900 over 300 bytes per second gives 3, shown as "3.00".
Ratio RateRatio(const Rates& rates, const std::string& ours, const std::string& reference) {
    const auto numerator = rates.find(ours);
    const auto denominator = rates.find(reference);
    if (numerator == rates.end() || denominator == rates.end() || denominator->second <= 0) {
        return std::nullopt;
    }
    return numerator->second / denominator->second;
}

std::string FormatRatio(Ratio ratio) {
    if (!ratio) {
        return kMissing;
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(kRatioDecimals) << *ratio;
    return text.str();
}

// A row of left-aligned labels in columns of the given widths, then right-aligned values.
void PrintRow(std::ostream& out, const std::vector<std::pair<std::string, int>>& labels,
              const std::vector<std::string>& values) {
    // The alignment stays in force on the stream until changed, whereas setw applies to the next
    // item only and is repeated for each one.
    out << std::left;
    for (const auto& [label, width] : labels) {
        out << std::setw(width) << label;
    }
    out << std::right;
    for (const auto& value : values) {
        out << std::setw(kValueWidth) << value;
    }
    out << '\n';
}

void PrintRatioRow(std::ostream& out, const std::string& corpus, const std::string& measure,
                   const std::vector<std::string>& values) {
    PrintRow(out, {{corpus, kCorpusWidth}, {measure, kMeasureWidth}}, values);
}

void PrintCorpusRatios(std::ostream& out, const PreparedCorpus& prepared, const Rates& rates) {
    const std::string& corpus = prepared.corpus.name;
    // xz is left out here because its decoding is never registered as a benchmark, so there would
    // be no rate to look up.
    for (const Codec reference : {Codec::Zlib, Codec::Lz4Hc}) {
        std::vector<std::string> values;
        for (const Codec ours : kOurCodecs) {
            values.push_back(FormatRatio(
                RateRatio(rates, DecodeName(corpus, ours), DecodeName(corpus, reference))));
        }
        PrintRatioRow(out, corpus, "decode speed / " + CodecName(reference), values);
    }
    for (const Codec reference : {Codec::Zlib, Codec::Xz, Codec::XzExtreme}) {
        const double referenceSize = static_cast<double>(FormOf(prepared, reference).size);
        std::vector<std::string> values;
        for (const Codec ours : kOurCodecs) {
            // The double divisor keeps this from being an integer division: 450 bytes against 500
            // gives "0.90".
            values.push_back(FormatRatio(FormOf(prepared, ours).size / referenceSize));
        }
        PrintRatioRow(out, corpus, "compressed size / " + CodecName(reference), values);
    }
}

} // namespace

void PrintRatioTable(std::ostream& out, const std::vector<PreparedCorpus>& corpora,
                     const Rates& bytesPerSecond) {
    out << "\nRatios of ours to the reference, all from this run (speed above 1 is faster, size "
           "below 1 is smaller)\n\n";
    std::vector<std::string> header;
    for (const Codec ours : kOurCodecs) {
        header.push_back(CodecName(ours));
    }
    PrintRatioRow(out, "corpus", "measure", header);
    for (const auto& prepared : corpora) {
        PrintCorpusRatios(out, prepared, bytesPerSecond);
    }

    // CRC-32 gets a table of its own, since it has one value per corpus and not one per encoder
    // level.
    out << '\n';
    PrintRatioRow(out, "corpus", "measure", {"Crc32"});
    for (const auto& prepared : corpora) {
        const std::string& corpus = prepared.corpus.name;
        const Ratio ratio =
            RateRatio(bytesPerSecond, CrcName(corpus, Crc::Ours), CrcName(corpus, Crc::Zlib));
        PrintRatioRow(out, corpus, "CRC-32 speed / zlib crc32", {FormatRatio(ratio)});
    }
}

void PrintSizeTable(std::ostream& out, const std::vector<PreparedCorpus>& corpora) {
    out << "\nCorpora and compressed sizes in bytes (every file compressed on its own)\n\n";
    std::vector<std::string> header{"files", "input"};
    for (const Codec codec : kAllCodecs) {
        header.push_back(CodecName(codec));
    }
    PrintRow(out, {{"corpus", kCorpusWidth}}, header);
    for (const auto& prepared : corpora) {
        std::vector<std::string> values{std::to_string(prepared.corpus.members.size()),
                                        std::to_string(TotalSize(prepared.corpus))};
        // The forms were created in the order of kAllCodecs, which the header above also follows;
        // a different order would put sizes under the wrong codec.
        for (const auto& form : prepared.forms) {
            values.push_back(std::to_string(form.size));
        }
        PrintRow(out, {{prepared.corpus.name, kCorpusWidth}}, values);
    }
}

} // namespace bench
