/*
 * Reads the files of a directory into memory as a corpus and measures it. Paths are collected and
 * sorted first and the contents read afterwards, so member order does not depend on the file
 * system.
 */
#include "bench/corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit, and is caught here.
    if (!file.good() && !file.eof()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

} // namespace

Corpus LoadCorpus(const std::string& name, const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // The type is tested first because file_size fails on a directory. Subdirectories are not
        // searched.
        if (entry.is_regular_file() && entry.file_size() > 0) {
            paths.push_back(entry.path());
        }
    }
    if (paths.empty()) {
        throw std::runtime_error("corpus " + name + ": no file in " + directory.string());
    }
    std::sort(paths.begin(), paths.end());

    Corpus corpus{name, {}};
    for (const auto& path : paths) {
        corpus.members.push_back({path.filename().string(), ReadWholeFile(path)});
    }
    return corpus;
}

std::uint64_t TotalSize(const Corpus& corpus) {
    std::uint64_t total = 0;
    for (const auto& member : corpus.members) {
        total += member.bytes.size();
    }
    return total;
}

// Lets a decode benchmark use one buffer for all members; 0 for a corpus without members.
std::size_t LargestMember(const Corpus& corpus) {
    std::size_t largest = 0;
    for (const auto& member : corpus.members) {
        largest = std::max(largest, member.bytes.size());
    }
    return largest;
}

} // namespace bench
