/*
 * Prints each batch of results through the console reporter, then stores one throughput per
 * benchmark under its name.
 */
#include "bench/rate_collector.h"

namespace bench {

namespace {

constexpr const char* kRateCounter = "bytes_per_second";
constexpr const char* kMedian = "median";

bool IsMedian(const benchmark::BenchmarkReporter::Run& run) {
    return run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
           run.aggregate_name == kMedian;
}

} // namespace

void RateCollector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        const auto counter = run.counters.find(kRateCounter);
        if (run.error_occurred || counter == run.counters.end()) {
            continue;
        }
        // With several repetitions, the individual runs and the other aggregates are passed over,
        // leaving the median.
        const bool isSingle = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (isSingle || IsMedian(run)) {
            // function_name carries no suffix for repetitions or aggregates, so it equals the
            // registered name.
            rates_[run.run_name.function_name] = counter->second.value;
        }
    }
}

} // namespace bench
