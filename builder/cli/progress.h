#pragma once
// A one-line percentage on standard error while a large input is being packed. It is drawn only on
// a terminal, so that logs and pipes stay free of carriage returns.
#include <cstdint>
#include <string>

namespace setup_pack {

class ProgressLine {
  public:
    // Draws nothing unless standard error is a terminal and total reaches kMinimumShownSize.
    ProgressLine(std::string label, std::uint64_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Redraws when the whole percentage has changed.
    void Update(std::uint64_t done);

    static constexpr std::uint64_t kMinimumShownSize = 1u << 20;

  private:
    std::string label_;
    std::uint64_t total_;
    bool shown_;
    int lastPercent_ = -1;
};

} // namespace setup_pack
