/*
 * Unpacks the payload of a setup into a directory. RunExtract surveys the setup, selects the
 * entries that have a file name and are intact, and unless force is set checks every target before
 * it touches the disk. The entries are then written one by one, blocks unpacked and the others as
 * they stand. Faults and damaged entries are reported last, so one bad block does not keep the
 * intact files from being written.
 */
#include "builder/cli/commands.h"
#include "builder/cli/exit_codes.h"
#include "builder/cli/file_io.h"
#include "builder/cli/messages.h"
#include "builder/cli/path_text.h"
#include "builder/cli/setup_image.h"
#include "builder/cli/tool_error.h"
#include "pack/packed_block.h"

#include <iostream>
#include <system_error>

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

// An entry without a block has no soundness to test here, so it never counts as damaged.
bool Damaged(const PayloadEntry& entry) {
    return entry.block && !entry.block->Sound();
}

// The entries the launcher turns into files and that can be written intact.
std::vector<const PayloadEntry*> WritableEntries(const PayloadSurvey& survey) {
    // The pointers refer to elements of survey.entries, so the survey must outlive this list and
    // its entries must not be moved.
    std::vector<const PayloadEntry*> entries;
    for (const PayloadEntry& entry : survey.entries) {
        if (!entry.fileName.empty() && !Damaged(entry)) {
            entries.push_back(&entry);
        }
    }
    return entries;
}

// Checked before anything is written, so that a refusal leaves the directory as it was.
void RefuseToOverwrite(const ExtractOptions& options,
                       const std::vector<const PayloadEntry*>& entries) {
    std::size_t existing = 0;
    for (const PayloadEntry* entry : entries) {
        fs::path target = options.directory / entry->fileName;
        std::error_code error;
        // symlink_status looks at the link itself, so even a link to a missing file counts as
        // existing. A name whose status cannot be read counts as absent.
        if (fs::exists(fs::symlink_status(target, error))) {
            PrintError(PathText(target) + ": already exists");
            ++existing;
        }
    }
    if (existing != 0) {
        FailWithFile(options.directory, "refusing to overwrite " +
                                            Counted(existing, "existing file", "existing files") +
                                            "; pass --force to replace them");
    }
}

// The launcher's own unpacking, so that the file holds exactly what the launcher would write.
void WriteUnpackedBlock(const fs::path& target, std::span<const std::uint8_t> block) {
    const std::uint8_t* unpacked = UnpackBlock(block.data(), std::uint32_t(block.size()));
    if (unpacked == nullptr) {
        FailWithFile(target, "cannot unpack its block (out of memory?)");
    }
    // Declared only after the null check, and before the write: the destructor releases the buffer
    // even when WriteFileAtomically throws. The buffer must not be used after that.
    struct BufferRelease {
        ~BufferRelease() { ReleaseUnpacked(); }
    } release;
    WriteFileAtomically(target, {unpacked, UnpackedSize()});
}

void WriteEntry(const fs::path& target, const PayloadEntry& entry) {
    if (entry.block) {
        WriteUnpackedBlock(target, entry.data);
    } else {
        WriteFileAtomically(target, entry.data);
    }
    // Printed only once the write has succeeded, since a failed one throws; standard output thus
    // lists just the files written.
    std::cout << PathText(target) << '\n';
}

void MakeDirectory(const fs::path& directory) {
    std::error_code error;
    // A directory that is already there is no error.
    fs::create_directories(directory, error);
    if (error) {
        FailWithFile(directory, "cannot create the directory: " + error.message());
    }
}

} // namespace

int RunExtract(const ExtractOptions& options) {
    PayloadSurvey survey = ReadSetupImage(options.setup);
    if (survey.entries.empty()) {
        FailWithFile(options.setup, "nothing to extract");
    }
    std::vector<const PayloadEntry*> writable = WritableEntries(survey);
    if (!options.force) {
        RefuseToOverwrite(options, writable);
    }
    MakeDirectory(options.directory);
    for (const PayloadEntry* entry : writable) {
        WriteEntry(options.directory / entry->fileName, *entry);
    }
    for (const std::string& fault : survey.faults) {
        PrintWarning(PathText(options.setup) + ": " + fault);
    }
    int exitCode = kExitOk;
    for (const PayloadEntry& entry : survey.entries) {
        if (!entry.fileName.empty() && Damaged(entry)) {
            PrintError(PathText(options.directory / entry.fileName) + ": not written, " +
                       entry.name + " is damaged");
            // Only a damaged entry with a file name changes the exit code; the survey's faults
            // above are printed as warnings and leave it alone.
            exitCode = kExitFaults;
        }
    }
    return exitCode;
}

} // namespace setup_pack
