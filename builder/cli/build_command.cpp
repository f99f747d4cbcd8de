#include <iostream>
#include <stdexcept>
#include <string>

#include "builder/brand/branding.h"
#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/file_io.h"
#include "builder/cli/host.h"
#include "builder/cli/payload_names.h"
#include "builder/cli/progress.h"
#include "builder/cli/tool_error.h"
#include "builder/encoder/packed_block.h"
#include "builder/pe/format_error.h"
#include "builder/pe/image.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_writer.h"
#include "pack/format.h"

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

// A block adds its header to the content, and the whole must still have a 32-bit size.
constexpr std::uintmax_t kLargestBlockContent = kLargestFormatSize - BLOCK_HEADER_SIZE;

// One payload file and the resource it becomes.
struct PayloadInput {
    std::string resource;
    fs::path file;
    bool packed; // a named block; numbered packs go in unchanged
};

std::vector<PayloadInput> PayloadInputs(const BuildOptions& options) {
    const std::optional<fs::path> named[] = {options.logo, options.install, options.settings,
                                             options.uninstall};
    static_assert(std::size(named) == kNamedBlocks.size());
    std::vector<PayloadInput> inputs;
    for (std::size_t i = 0; i < kNamedBlocks.size(); ++i) {
        if (named[i])
            inputs.push_back({std::string(kNamedBlocks[i].resource), *named[i], true});
    }
    std::uint32_t number = kFirstPackNumber;
    for (const fs::path& pack : options.packs)
        inputs.push_back({PackResourceName(number++), pack, false});
    return inputs;
}

fs::path LocateStub(const BuildOptions& options) {
    if (options.stub)
        return *options.stub;
    fs::path toolDirectory = OwnExecutablePath().parent_path();
    const fs::path candidates[] = {toolDirectory / "setup.exe",
                                   toolDirectory / ".." / "share" / "setup-pack" / "setup.exe"};
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate.lexically_normal();
    }
    throw ToolError("no launcher stub given and none installed with the tool (looked for " +
                    candidates[0].lexically_normal().string() + " and " +
                    candidates[1].lexically_normal().string() + "); give one with --stub");
}

Bytes ReadStub(const fs::path& path) {
    Bytes stub = ReadWholeFile(path, kLargestFormatSize);
    if (!pe::IsPe32GuiExecutable(stub))
        FailWithFile(path, "not a PE32 launcher: the stub must be a 32-bit Windows GUI executable");
    return stub;
}

// The icon, version block and manifest resources the options ask for. The stub's own are edited,
// so damage there is the stub's.
std::vector<pe::Resource> BrandingResources(const fs::path& stubPath, const Bytes& stub,
                                            const brand::BrandOptions& options) {
    try {
        return brand::BrandResources(pe::ReadResources(stub), options, [](const fs::path& path) {
            return ReadWholeFile(path, kLargestFormatSize);
        });
    } catch (const pe::FormatError& error) {
        FailWithFile(stubPath, std::string("not a usable PE32 launcher: ") + error.what());
    }
}

Bytes PackBlock(const PayloadInput& input, const Bytes& content, const BuildOptions& options) {
    ProgressLine progress("packing " + input.file.filename().string() + " as " + input.resource,
                          content.size());
    encoder::BlockOptions block;
    block.store = options.store;
    block.encoder.level = options.level;
    block.encoder.progress = [&progress](std::uint64_t done, std::uint64_t) {
        progress.Update(done);
    };
    return encoder::MakePackedBlock(content, block);
}

pe::Resource MakeResource(const PayloadInput& input, const BuildOptions& options) {
    Bytes content =
        ReadWholeFile(input.file, input.packed ? kLargestBlockContent : kLargestFormatSize);
    pe::Resource resource;
    resource.type = pe::NamedId(kPayloadType);
    resource.name = pe::NamedId(input.resource);
    resource.data = input.packed ? PackBlock(input, content, options) : std::move(content);
    return resource;
}

Bytes WriteImage(const fs::path& stubPath, const Bytes& stub,
                 const std::vector<pe::Resource>& resources, const fs::path& output) {
    try {
        return pe::ReplaceResources(stub, resources);
    } catch (const pe::FormatError& error) {
        FailWithFile(stubPath, std::string("not a usable PE32 launcher: ") + error.what());
    } catch (const std::invalid_argument& error) {
        FailWithFile(output, error.what());
    }
}

} // namespace

int RunBuild(const BuildOptions& options) {
    fs::path stubPath = LocateStub(options);
    Bytes stub = ReadStub(stubPath);
    std::vector<pe::Resource> resources = BrandingResources(stubPath, stub, options.brand);
    const std::size_t brandingCount = resources.size();
    for (const PayloadInput& input : PayloadInputs(options))
        resources.push_back(MakeResource(input, options));
    Bytes image = WriteImage(stubPath, stub, resources, options.output);
    WriteOutputFile(options.output, image);
    std::cout << options.output.string() << ": " << image.size() << " bytes, "
              << resources.size() - brandingCount << " payload resources\n";
    return kExitOk;
}

} // namespace setup_pack
