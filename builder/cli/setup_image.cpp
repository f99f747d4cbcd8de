#include "builder/cli/setup_image.h"

#include "builder/cli/file_io.h"
#include "builder/cli/tool_error.h"
#include "builder/pe/format_error.h"
#include "builder/pe/image.h"
#include "builder/pe/resource_reader.h"

namespace setup_pack {

PayloadSurvey ReadSetupImage(const std::filesystem::path& path) {
    Bytes image = ReadWholeFile(path, kLargestFormatSize);
    if (!pe::IsPe32GuiExecutable(image))
        FailWithFile(path, "not a PE32 Windows executable, so not a setup built by setup-pack");
    try {
        return SurveyPayload(std::move(image));
    } catch (const pe::FormatError& error) {
        FailWithFile(path, std::string("damaged PE32 image: ") + error.what());
    }
}

std::vector<pe::Resource> ReadLauncherResources(const PayloadSurvey& survey) {
    return pe::FirstOfEachType(survey.tree, [](const pe::ResourceId& type) {
        return std::holds_alternative<std::uint16_t>(type);
    });
}

} // namespace setup_pack
