/*
 * Collects fault sentences up to a limit while counting them all, so the total stays exact.
 */
#include "builder/pe/fault_log.h"

namespace pe {

void FaultLog::Add(std::string sentence) {
    if (!Full()) {
        kept_.push_back(std::move(sentence));
    }
    ++count_;
}

void FaultLog::Absorb(const FaultLog& other, const std::string& prefix) {
    for (const std::string& sentence : other.kept_) {
        Add(prefix + sentence);
    }
    // Add has counted only the kept sentences: with 250 faults and 100 kept, 150 are added here.
    count_ += other.count_ - other.kept_.size();
}

std::vector<std::string> FaultLog::Lines() const {
    std::vector<std::string> lines = kept_;
    if (count_ > kept_.size()) {
        lines.push_back("and " + std::to_string(count_ - kept_.size()) + " more faults");
    }
    return lines;
}

} // namespace pe
