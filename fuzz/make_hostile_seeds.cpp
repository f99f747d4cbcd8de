// Writes seeds of the shapes that once made setup-pack's readers slow or greedy, scaled to what
// the fuzzers' -max_len lets them grow to: a large icon directory, many sections, a large
// manifest, directories of many names, faults and unreachable names. libFuzzer mutates them
// further than small seeds would reach in a run.
// Usage: make_hostile_seeds CORPORA_DIR (writes into its pe_reader_fuzz, setup_file_fuzz and
// brand_reader_fuzz folders)
#include "tests/pe/hostile_images.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool Write(const fs::path& path, const pe_test::Image& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

pe_test::Image Text(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_seeds CORPORA_DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    constexpr std::size_t kSeedSize = 192 * 1024;
    const fs::path pe = root / "pe_reader_fuzz";
    const fs::path setup = root / "setup_file_fuzz";
    const fs::path brand = root / "brand_reader_fuzz";
    const bool written =
        Write(pe / "many_sections.exe", pe_test::SharedDataEntries(1, 3000, 10000)) &&
        Write(pe / "many_ids.exe", pe_test::ManyIdEntries(1, 6000)) &&
        Write(setup / "out_of_order.exe", pe_test::OutOfOrderLanguages(1, 5000)) &&
        Write(setup / "unreachable.exe", pe_test::UnreachablePayloadNames(4500)) &&
        Write(setup / "large_manifest.exe",
              pe_test::WithManifest(pe_test::LargeManifest(kSeedSize, 100))) &&
        Write(brand / "large_directory.ico", pe_test::IconOfPngImages(1200, 165, false)) &&
        Write(brand / "large.manifest", Text(pe_test::LargeManifest(kSeedSize, 300))) &&
        Write(brand / "attributes.manifest", Text(pe_test::ManifestOfAttributes(15000)));
    if (!written) {
        std::fprintf(stderr, "make_hostile_seeds: cannot write under %s\n", root.c_str());
        return 1;
    }
    return 0;
}
