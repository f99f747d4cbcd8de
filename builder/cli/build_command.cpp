/*
 * Builds a setup by finding the launcher stub, turning the payload files into resources and
 * writing a copy of the stub that carries them. RunBuild takes the steps in order, and the lists
 * of inputs and resources it passes along keep the same payload order, which the size check after
 * packing relies on. Sizes are held against the launcher's address space twice: from the file
 * sizes before packing, and from the finished resources after it. Named blocks are packed in
 * memory, while numbered packs are read only as the image is put together.
 */
#include "builder/brand/branding.h"
#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/file_io.h"
#include "builder/cli/host.h"
#include "builder/cli/launcher_kind.h"
#include "builder/cli/launcher_limits.h"
#include "builder/cli/messages.h"
#include "builder/cli/path_text.h"
#include "builder/cli/payload_names.h"
#include "builder/cli/progress.h"
#include "builder/cli/setup_image.h"
#include "builder/cli/tool_error.h"
#include "builder/encoder/packed_block.h"
#include "builder/pe/format_error.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_writer.h"
#include "pack/format.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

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

// Named files come first, in the order of kNamedBlocks and without those not given, then the packs
// in the order of the command line.
std::vector<PayloadInput> PayloadInputs(const BuildOptions& options) {
    // The index in this array picks the resource name, so the order must be that of kNamedBlocks.
    // The assertion below compares only the counts: two swapped entries would still compile and
    // put each file under the other's name.
    const std::optional<fs::path> named[] = {options.logo, options.install, options.settings,
                                             options.uninstall};
    static_assert(std::size(named) == kNamedBlocks.size());
    std::vector<PayloadInput> inputs;
    for (std::size_t i = 0; i < kNamedBlocks.size(); ++i) {
        if (named[i]) {
            inputs.push_back({std::string(kNamedBlocks[i].resource), *named[i], true});
        }
    }
    // Numbers follow the position on the command line and leave no gap, which matters because the
    // launcher stops at the first missing number.
    std::uint32_t number = kFirstPackNumber;
    for (const fs::path& pack : options.packs) {
        inputs.push_back({PackResourceName(number++), pack, false});
    }
    return inputs;
}

// A stub given by option is returned without a look at the disk, so a wrong path shows up only
// when it is read. The search applies only when none is given.
fs::path LocateStub(const BuildOptions& options) {
    if (options.stub) {
        return *options.stub;
    }
    fs::path toolDirectory = OwnExecutablePath().parent_path();
    const char* launcher = options.passThrough ? "setup-passthrough.exe" : "setup.exe";
    // For a tool in /opt/bin the candidates are /opt/bin/setup.exe and then, once normalized,
    // /opt/share/setup-pack/setup.exe.
    const fs::path candidates[] = {toolDirectory / launcher,
                                   toolDirectory / ".." / "share" / "setup-pack" / launcher};
    for (const fs::path& candidate : candidates) {
        // With an error code, a candidate that cannot be queried counts as not found and the
        // search goes on, where the other overload would throw.
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return candidate.lexically_normal();
        }
    }
    throw ToolError("no launcher stub given and none installed with the tool (looked for " +
                    PathText(candidates[0].lexically_normal()) + " and " +
                    PathText(candidates[1].lexically_normal()) + "); give one with --stub");
}

Bytes ReadStub(const fs::path& path) {
    return ReadLauncherFile(path, "not a PE32 launcher: ");
}

// A setup asked to pass its command line through that would silently not do so is refused.
void CheckLauncherKind(const fs::path& path, const Bytes& stub, const BuildOptions& options) {
    if (!options.passThrough) {
        return;
    }
    bool passThrough = false;
    try {
        passThrough = IsPassThroughLauncher(pe::ReadResources(stub));
    } catch (const pe::FormatError& error) {
        FailWithFile(path, std::string("not a usable PE32 launcher: ") + error.what());
    }
    if (!passThrough) {
        FailWithFile(path, "not the pass-through launcher, which --pass-through asks for");
    }
}

// The icon, version block and manifest resources the options ask for. The stub's own are edited,
// so damage there is the stub's.
std::vector<pe::Resource> BrandingResources(const fs::path& stubPath, const Bytes& stub,
                                            const brand::BrandOptions& options) {
    // Only a FormatError is blamed on the stub here; the callback's own failures name the branding
    // file it was reading. No return follows the catch, so FailWithFile must not come back.
    try {
        return brand::BrandResources(
            pe::ReadResources(stub), options, [](const fs::path& path, std::uintmax_t limit) {
                // A limit below the format's gets a message with its own number: under a limit of
                // 1048576 bytes, a 2 MiB file is refused as having more than 1048576 bytes. A
                // larger limit is cut down to the format's in the read below.
                if (limit < kLargestFormatSize &&
                    CheckedFileSize(path, kLargestFormatSize) > limit) {
                    FailWithFile(path, "too large: more than the " + std::to_string(limit) +
                                           " bytes this input may have");
                }
                return ReadWholeFile(path, std::min(limit, kLargestFormatSize));
            });
    } catch (const pe::FormatError& error) {
        FailWithFile(stubPath, std::string("not a usable PE32 launcher: ") + error.what());
    }
}

Bytes PackBlock(const PayloadInput& input, const Bytes& content, const BuildOptions& options) {
    ProgressLine progress("packing " + PathText(input.file.filename()) + " as " + input.resource,
                          content.size());
    encoder::BlockOptions block;
    block.store = options.store;
    block.encoder.level = options.level;
    // The callback holds `progress` by reference, which works because both live until
    // MakePackedBlock returns. Its second argument is unused, as the line was already given the
    // content's size.
    block.encoder.progress = [&progress](std::uint64_t done, std::uint64_t) {
        progress.Update(done);
    };
    return encoder::MakePackedBlock(content, block);
}

// A numbered pack goes unchanged from its file straight into the written image, so that no copy
// of it is held besides the output.
pe::ResourceData PackData(const fs::path& file) {
    // The size is needed before the content, because the layout of the image depends on it. The
    // limit keeps it within 32 bits, so the cast loses nothing.
    const auto size = std::uint32_t(CheckedFileSize(file, kLargestFormatSize));
    // The path is captured by value because the function runs after PackData has returned, when
    // the image is written.
    return pe::ResourceData::Deferred(
        size, [file](std::span<std::uint8_t> destination) { ReadFileInto(file, destination); });
}

pe::Resource MakeResource(const PayloadInput& input, const BuildOptions& options) {
    pe::Resource resource;
    resource.type = pe::NamedId(kPayloadType);
    resource.name = pe::NamedId(input.resource);
    if (input.packed) {
        // The file's content is a temporary that is freed at the end of this statement, so only
        // the packed block is kept while the next input is handled.
        resource.data = PackBlock(input, ReadWholeFile(input.file, kLargestBlockContent), options);
    } else {
        resource.data = PackData(input.file);
    }
    return resource;
}

// A FormatError is reported against the stub, an invalid_argument against the output file.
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

void CheckAddressSpace(std::uint64_t imageBytes, std::uint64_t largestUnpacked,
                       const fs::path& output) {
    // Two sizes that pass their own limits can still be too large together, hence the third test.
    // It comes last, when both values are known to be bounded, so the 64-bit sum cannot wrap.
    if (imageBytes <= kLargestImage && largestUnpacked <= kLargestUnpacked &&
        imageBytes + largestUnpacked <= kLauncherAddressSpace) {
        return;
    }
    FailWithFile(output,
                 "payload too large for the launcher: an image of " + std::to_string(imageBytes) +
                     " bytes and an unpacked block of " + std::to_string(largestUnpacked) +
                     " bytes, where it can map an image of at most " +
                     std::to_string(kLargestImage / kMiB) + " MiB and unpack a block of at most " +
                     std::to_string(kLargestUnpacked / kMiB) + " MiB, both within " +
                     std::to_string(kLauncherAddressSpace / kMiB) + " MiB");
}

// Before anything is read, what is already certain: packs go into the image unchanged, and a named
// block unpacks to the size of its file.
void CheckInputSizes(std::uint64_t stubBytes, const std::vector<PayloadInput>& inputs,
                     const fs::path& output) {
    // Packs add up while named blocks count by their largest. A stub of 1 MiB, a pack of 300 MiB
    // and an installer of 40 MiB give an image of 301 MiB and an unpacked size of 40 MiB. The
    // packed size of the installer is not yet known and is left to CheckPackedSizes.
    std::uint64_t image = stubBytes;
    std::uint64_t largestUnpacked = 0;
    for (const PayloadInput& input : inputs) {
        std::error_code error;
        std::uint64_t size = fs::file_size(input.file, error);
        // Reading the file reports what is wrong with it, a size beyond the format's included.
        if (error || size > (input.packed ? kLargestBlockContent : kLargestFormatSize)) {
            continue;
        }
        if (input.packed) {
            largestUnpacked = std::max(largestUnpacked, size);
        } else {
            image += size;
        }
    }
    CheckAddressSpace(image, largestUnpacked, output);
}

// Once packed, the image is known to the byte: the stub, the branding and the payload, which
// follows the branding in resources.
void CheckPackedSizes(std::uint64_t stubBytes, const std::vector<PayloadInput>& inputs,
                      const std::vector<pe::Resource>& resources, std::size_t firstPayload,
                      const fs::path& output) {
    std::uint64_t image = stubBytes;
    for (const pe::Resource& resource : resources) {
        image += resource.data.size();
    }
    std::uint64_t largestUnpacked = 0;
    // Named blocks are held in memory once packed; only numbered packs are read at write time.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].packed) {
            continue;
        }
        // RunBuild appends one resource per input after the branding, so with 5 branding resources
        // inputs[0] is resources[5]. Adding or skipping a resource in that loop would break this
        // pairing.
        std::span<const std::uint8_t> block = resources[firstPayload + i].data.bytes();
        // The unpacked size is read back from the block's header, since the file's content is no
        // longer held. The explicit type lets max compare the 32-bit field with the 64-bit total.
        largestUnpacked = std::max<std::uint64_t>(
            largestUnpacked, ReadLe32(block.data() + BLOCK_UNPACKED_SIZE_OFFSET));
    }
    CheckAddressSpace(image, largestUnpacked, output);
}

} // namespace

int RunBuild(const BuildOptions& options) {
    fs::path stubPath = LocateStub(options);
    Bytes stub = ReadStub(stubPath);
    CheckLauncherKind(stubPath, stub, options);
    std::vector<PayloadInput> inputs = PayloadInputs(options);
    CheckInputSizes(stub.size(), inputs, options.output);
    std::vector<pe::Resource> resources = BrandingResources(stubPath, stub, options.brand);
    // Must be taken before the payload is appended: it is the index of the first payload resource,
    // and the summary subtracts it to count the payload alone.
    const std::size_t brandingCount = resources.size();
    for (const PayloadInput& input : inputs) {
        resources.push_back(MakeResource(input, options));
    }
    CheckPackedSizes(stub.size(), inputs, resources, brandingCount, options.output);
    // The numbered packs are read during this call, so their files must still be in place. Nothing
    // has been written to the output path by then.
    Bytes image = WriteImage(stubPath, stub, resources, options.output);
    WriteOutputFile(options.output, image);
    std::cout << PathText(options.output) << ": " << Counted(image.size(), "byte", "bytes") << ", "
              << Counted(resources.size() - brandingCount, "payload resource", "payload resources")
              << "\n";
    return kExitOk;
}

} // namespace setup_pack
