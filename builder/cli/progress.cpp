#include "builder/cli/progress.h"

#include "builder/cli/host.h"

#include <cstdio>
#include <utility>

namespace setup_pack {

ProgressLine::ProgressLine(std::string label, std::uint64_t total)
    : label_(std::move(label)), total_(total),
      shown_(total >= kMinimumShownSize && StandardErrorIsTerminal()) {
    Update(0);
}

// The line ends on destruction, also when packing failed, so that an error message that follows
// starts on a line of its own.
ProgressLine::~ProgressLine() {
    if (shown_ && lastPercent_ >= 0) {
        std::fputc('\n', stderr);
    }
}

void ProgressLine::Update(std::uint64_t done) {
    if (!shown_) {
        return;
    }
    int percent = int(done >= total_ ? 100 : done * 100 / total_);
    if (percent == lastPercent_) {
        return;
    }
    lastPercent_ = percent;
    std::fprintf(stderr, "\r%s: %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}

} // namespace setup_pack
