#pragma once
// Console output as usual, and the throughput of every benchmark kept for the ratio table: the
// median over repetitions when the run has several, otherwise its single measurement.
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Bytes per second by benchmark name.
using Rates = std::map<std::string, double>;

class RateCollector : public benchmark::ConsoleReporter {
  public:
    explicit RateCollector(OutputOptions options) : ConsoleReporter(options) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    const Rates& BytesPerSecond() const { return rates_; }

  private:
    Rates rates_;
};

} // namespace bench
