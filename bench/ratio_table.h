#pragma once
// The summary of one run: our decoder's and CRC-32's speed and our encoder's size, each as a ratio
// to the reference libraries, per corpus; and the compressed sizes behind the size ratios.
#include "bench/compressed_corpus.h"
#include "bench/rate_collector.h"

#include <ostream>
#include <vector>

namespace bench {

// A ratio whose benchmark did not run (filtered out, or failed) is shown as "-".
void PrintRatioTable(std::ostream& out, const std::vector<PreparedCorpus>& corpora,
                     const Rates& bytesPerSecond);

void PrintSizeTable(std::ostream& out, const std::vector<PreparedCorpus>& corpora);

} // namespace bench
