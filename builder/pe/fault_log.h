#pragma once
// Sentences about what is wrong with a file, kept to a bounded number: a hostile file can have a
// fault in every one of millions of entries, and reporting each would cost more memory and output
// than the file itself.
#include <cstddef>
#include <string>
#include <vector>

namespace pe {

class FaultLog {
  public:
    // How many sentences are kept; the rest are counted.
    static constexpr std::size_t kKept = 100;

    // True once further sentences are only counted, so that a caller can skip making them.
    bool Full() const { return kept_.size() >= kKept; }
    void Add(std::string sentence);
    // Counts one fault without its sentence, for a caller that checked Full().
    void Count() { ++count_; }
    // Every fault of `other`, its kept sentences with `prefix` in front.
    void Absorb(const FaultLog& other, const std::string& prefix);

    std::size_t Total() const { return count_; }
    // The kept sentences in the order they came, and, when some were only counted, a last one
    // saying how many ("and 12345 more faults").
    std::vector<std::string> Lines() const;

  private:
    std::vector<std::string> kept_;
    std::size_t count_ = 0;
};

} // namespace pe
