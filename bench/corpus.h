#pragma once
// A benchmark corpus: the non-empty regular files of one directory, each read whole, in name order.
// Every member is compressed and decoded on its own, as the launcher unpacks one file per block.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Member {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct Corpus {
    std::string name;
    std::vector<Member> members;
};

// Throws std::runtime_error when the directory cannot be read or holds no non-empty file.
Corpus LoadCorpus(const std::string& name, const std::filesystem::path& directory);

std::uint64_t TotalSize(const Corpus& corpus);
std::size_t LargestMember(const Corpus& corpus);

} // namespace bench
