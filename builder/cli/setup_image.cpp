/*
 * Loads a setup executable and surveys its payload. A short prefix is probed first, so that a file
 * of the wrong kind is turned away before it is read whole; the full image is then checked once
 * more and moved into SurveyPayload. The survey owns the bytes from there on, and
 * ReadLauncherResources reads from its tree.
 */
#include "builder/cli/setup_image.h"

#include "builder/cli/messages.h"
#include "builder/cli/path_text.h"
#include "builder/cli/tool_error.h"
#include "builder/pe/format_error.h"
#include "builder/pe/header_probe.h"
#include "builder/pe/image.h"
#include "builder/pe/pe_format.h"
#include "builder/pe/resource_reader.h"

#include <algorithm>
#include <string>

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

// Enough for the headers of every usual program; more is read only when they say so.
constexpr std::size_t kFirstRead = 4096;

std::string Truncated(const char* what, std::uint64_t needed, std::uint64_t size) {
    return "truncated: the " + std::string(what) + " need " + std::to_string(needed) +
           " bytes, the file has " + std::to_string(size);
}

// What the file is instead of a launcher, judged from its headers alone; empty when it is one.
std::string WhyNoLauncher(const fs::path& path, std::uint64_t size) {
    Bytes head = ReadFileStart(path, std::size_t(std::min<std::uint64_t>(size, kFirstRead)));
    pe::HeaderProbe probe = pe::ProbeHeaders(head);
    while (probe.bytesNeeded != 0) {
        // The size is compared before the read, so a header length beyond the end of the file is
        // reported, not requested. If the probe needs 5000 bytes of a 9000-byte file, the first
        // 5000 are read again from the start and probed anew.
        if (probe.bytesNeeded > size) {
            return Truncated("headers", probe.bytesNeeded, size);
        }
        head = ReadFileStart(path, std::size_t(probe.bytesNeeded));
        probe = pe::ProbeHeaders(head);
    }
    if (!probe.notPe32.empty()) {
        return "not a PE32 Windows executable: " + probe.notPe32;
    }
    // The first reason that applies is the one given: a DLL is called a DLL whatever its
    // subsystem.
    if (probe.isDll) {
        return "a DLL, not a setup launcher";
    }
    if (probe.subsystem == pe::format::kSubsystemWindowsConsole) {
        return "a console program, not a setup launcher";
    }
    if (probe.subsystem != pe::format::kSubsystemWindowsGui) {
        return "not a Windows GUI program, so not a setup launcher";
    }
    // Sections that end exactly at the file's end are accepted.
    if (probe.endOfSections > size) {
        return Truncated("sections", probe.endOfSections, size);
    }
    return {};
}

} // namespace

Bytes ReadLauncherFile(const fs::path& path, std::string_view refusal) {
    const std::uintmax_t size = CheckedFileSize(path, kLargestFormatSize);
    if (std::string why = WhyNoLauncher(path, size); !why.empty()) {
        // Nothing is put between refusal and the reason, so a caller's text must bring its own
        // separator.
        FailWithFile(path, std::string(refusal) + why);
    }
    Bytes image = ReadWholeFile(path, kLargestFormatSize);
    if (!pe::IsPe32GuiExecutable(image)) {
        FailWithFile(path, std::string(refusal) + "damaged PE32 image");
    }
    return image;
}

PayloadSurvey ReadSetupImage(const fs::path& path) {
    Bytes image = ReadLauncherFile(path, "");
    PayloadSurvey survey;
    try {
        survey = SurveyPayload(std::move(image));
    } catch (const pe::FormatError& error) {
        FailWithFile(path, std::string("damaged PE32 image: ") + error.what());
    }
    // An empty payload is only a warning: the survey is still returned and the command goes on.
    if (survey.entries.empty()) {
        PrintWarning(PathText(path) + ": " + std::string(kNoPayload));
    }
    return survey;
}

std::vector<pe::Resource> ReadLauncherResources(const PayloadSurvey& survey) {
    // A type id is either a number or a name; this keeps the numbered ones.
    return pe::FirstOfEachType(survey.tree, [](const pe::ResourceId& type) {
        return std::holds_alternative<std::uint16_t>(type);
    });
}

} // namespace setup_pack
