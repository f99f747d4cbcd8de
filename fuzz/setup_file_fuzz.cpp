// Hostile setup files through verify and extract, as a user runs them on a setup from someone
// else: each must end with exit code 0 or 1 or with a ToolError, within the fuzzer's memory limit
// (any allocation beyond the documented bound is a fault), and a setup that verify calls sound
// must extract without a fault.
#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/tool_error.h"
#include "pack/crc32.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The commands report every fault they find; the fuzzer has no use for the text.
class Discard : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
};

fs::path g_scratch;

template <typename Options> int Run(int (*command)(const Options&), const Options& options) {
    try {
        return command(options);
    } catch (const setup_pack::ToolError&) {
        return setup_pack::kExitInputOutput;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Discard discard;
    std::cout.rdbuf(&discard);
    std::cerr.rdbuf(&discard);
    InitCrc32Table();
    std::string pattern = (fs::temp_directory_path() / "setup_file_fuzz.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    g_scratch = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path setup = g_scratch / "setup.exe";
    const fs::path out = g_scratch / "out";
    {
        std::ofstream file(setup, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const int verified = Run(setup_pack::RunVerify, setup_pack::VerifyOptions{setup});
    const int extracted = Run(setup_pack::RunExtract, setup_pack::ExtractOptions{setup, out, true});
    fs::remove_all(out);
    const bool known = verified == setup_pack::kExitOk || verified == setup_pack::kExitFaults ||
                       verified == setup_pack::kExitInputOutput;
    if (!known || (verified == setup_pack::kExitOk && extracted != setup_pack::kExitOk)) {
        std::abort();
    }
    return 0;
}
