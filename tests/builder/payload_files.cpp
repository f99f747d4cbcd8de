/*
 * Generates input files from fixed seeds, turns them into command lines for the tool under test
 * and predicts what extraction should give back. WritePayload fills a directory and returns its
 * paths. BuildArguments and ExpectedFiles then both read that Payload, so the order of its packs
 * decides the command line as well as the numbered output names. BuildTestSetup chains the steps
 * into one call. Failed reads, writes and builds are reported by throwing std::runtime_error.
 */
#include "tests/builder/payload_files.h"

#include "tests/builder/tool_run.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <stdexcept>
#include <zlib.h>

fs::path FreshTestDirectory() {
    // Needs a running test: gtest returns null here outside one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized tests have slashes in both names, which would nest directories.
    // Payloads/RoundTrip, for instance, becomes Payloads_RoundTrip.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    fs::path directory = fs::path(TEST_SCRATCH_DIR) / name;
    // Leftovers of an earlier run would show up when a test compares directory contents. Removing
    // a path that does not exist is no error, so a first run passes too.
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

fs::path SparseFile(const fs::path& path, std::uintmax_t size) {
    // resize_file needs an existing file, and truncating first makes sure that the grown file
    // reads as zeros throughout.
    WriteBytes(path, {});
    fs::resize_file(path, size);
    return path;
}

Bytes CompressibleText(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"setup ", "file ",   "install ",  "payload ",
                                         "block ", "stream ", "launcher ", "\n"};
    std::mt19937 random(seed);
    Bytes text;
    while (text.size() < size) {
        // The standard fixes the output sequence of mt19937 but not that of its distributions, so
        // the plain remainder keeps the text for a seed the same on every library.
        const char* word = kWords[random() % std::size(kWords)];
        text.insert(text.end(), word, word + std::char_traits<char>::length(word));
    }
    // The last word may overshoot, so the text is cut to the exact size, possibly in mid-word.
    text.resize(size);
    return text;
}

std::uint32_t ReferenceCrc32(const Bytes& bytes) {
    // The length is narrowed to uInt, so the input must stay below 4 GiB. Empty input gives 0.
    return std::uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
}

Payload WritePayload(const fs::path& directory, int packCount, const fs::path& installer) {
    fs::create_directories(directory);
    Payload payload{directory / "logo.bmp",
                    directory / "installer.exe",
                    directory / "settings.ini",
                    directory / "uninstall.exe",
                    {}};
    WriteBytes(payload.logo, CompressibleText(20000, 1));
    if (installer.empty()) {
        WriteBytes(payload.install, CompressibleText(50000, 2));
    } else {
        // copy_file throws when the target exists, so a directory can take a given installer only
        // once.
        fs::copy_file(installer, payload.install);
    }
    WriteBytes(payload.settings, CompressibleText(300, 3));
    WriteBytes(payload.uninstall, Noise(5000, 4));
    for (int n = 1; n <= packCount; ++n) {
        fs::path pack = directory / ("pack" + std::to_string(n) + ".dat");
        // Sizes and seeds both depend on n, so swapped packs are noticed: pack 1 has 100 bytes
        // from seed 11, pack 17 has 1700 from seed 27.
        WriteBytes(pack, n == 2 ? Bytes() : CompressibleText(std::size_t(100 * n), 10 + n));
        payload.packs.push_back(pack);
    }
    return payload;
}

std::vector<std::string> BuildArguments(const Payload& payload, const fs::path& output, bool store,
                                        const fs::path& stub) {
    std::vector<std::string> arguments{"build",
                                       "--stub",
                                       stub.string(),
                                       "--logo",
                                       payload.logo.string(),
                                       "--install",
                                       payload.install.string(),
                                       "--settings",
                                       payload.settings.string(),
                                       "--uninstall",
                                       payload.uninstall.string(),
                                       "-o",
                                       output.string()};
    for (const fs::path& pack : payload.packs) {
        // No number is passed along; the order of the --pack options is all that tells the packs
        // apart.
        arguments.push_back("--pack");
        arguments.push_back(pack.string());
    }
    if (store) {
        arguments.push_back("--store");
    }
    return arguments;
}

std::vector<std::string> StoredSinglePackBuild(const fs::path& install, const fs::path& pack,
                                               const fs::path& output,
                                               std::vector<std::string> program) {
    program.insert(program.end(),
                   {"build", "--stub", LAUNCHER_STUB, "--store", "--install", install.string(),
                    "--pack", pack.string(), "-o", output.string()});
    return program;
}

std::map<std::string, fs::path> ExpectedFiles(const Payload& payload) {
    std::map<std::string, fs::path> files{{"logo.bmp", payload.logo},
                                          {"Install.exe", payload.install},
                                          {"Settings", payload.settings},
                                          {"UnInstall.exe", payload.uninstall}};
    for (std::size_t i = 0; i < payload.packs.size(); ++i) {
        // Output names count from 1 in decimal: packs[0], written as pack1.dat, is expected back
        // as "1", and packs[16] as "17".
        files[std::to_string(i + 1)] = payload.packs[i];
    }
    return files;
}

std::vector<std::string> FileNames(const fs::path& directory) {
    // Directory iteration has no defined order. The set sorts the names just as the map from
    // ExpectedFiles does, so the two can be compared directly.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return {names.begin(), names.end()};
}

fs::path BuildTestSetup(const fs::path& dir, int packCount, bool store) {
    Payload payload = WritePayload(dir / "in", packCount);
    fs::path setup = dir / "setup.exe";
    CommandResult build = RunTool(BuildArguments(payload, setup, store));
    // Throws because gtest's fatal assertions work only in functions that return void.
    if (build.exitCode != 0) {
        throw std::runtime_error("build failed: " + build.err);
    }
    return setup;
}
