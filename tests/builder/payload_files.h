#pragma once
// Payload files for test setups, and the file helpers the builder tests share.
#include "tests/support/noise.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// A fresh, empty directory for the running test, named after it.
fs::path FreshTestDirectory();

Bytes ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const Bytes& bytes);
// An empty file grown to size: sparse, so it costs no disk. Returns path.
fs::path SparseFile(const fs::path& path, std::uintmax_t size);

// Text of the given size that compresses well; different seeds give different text.
Bytes CompressibleText(std::size_t size, unsigned seed);

// CRC-32 from zlib, independent of the launcher's own.
std::uint32_t ReferenceCrc32(const Bytes& bytes);

// The inputs of one setup: the four named files and the numbered packs, in order.
struct Payload {
    fs::path logo;
    fs::path install;
    fs::path settings;
    fs::path uninstall; // noise, so that it stays stored even when the rest is compressed
    std::vector<fs::path> packs;
};

// Writes a payload of packCount packs into directory; pack 2, where there is one, is empty. The
// installer is a copy of installer when given, otherwise compressible data.
Payload WritePayload(const fs::path& directory, int packCount, const fs::path& installer = {});

// The setup-pack arguments that build payload into output from stub.
std::vector<std::string> BuildArguments(const Payload& payload, const fs::path& output, bool store,
                                        const fs::path& stub = LAUNCHER_STUB);

// The command that builds install and one pack, stored, into output from the launcher: program
// (what runs setup-pack, when a whole command is wanted) followed by setup-pack's arguments.
std::vector<std::string> StoredSinglePackBuild(const fs::path& install, const fs::path& pack,
                                               const fs::path& output,
                                               std::vector<std::string> program = {});

// The files the launcher writes from payload, by name, with the input each must equal.
std::map<std::string, fs::path> ExpectedFiles(const Payload& payload);

// Names of the files directly inside directory.
std::vector<std::string> FileNames(const fs::path& directory);

// Builds a setup of WritePayload(dir / "in", packCount) as dir / "setup.exe" and returns its path;
// throws when the build fails.
fs::path BuildTestSetup(const fs::path& dir, int packCount, bool store);
