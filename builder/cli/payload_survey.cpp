#include "builder/cli/payload_survey.h"

#include <algorithm>
#include <map>

#include "builder/cli/payload_names.h"
#include "builder/pe/resource_reader.h"

namespace setup_pack {

namespace {

// Payload resources by stored name; a name with several languages keeps all of its indices.
using NameIndex = std::map<std::string, std::vector<std::size_t>>;

NameIndex IndexPayloadResources(const std::vector<pe::Resource>& resources) {
    const pe::ResourceId payloadType = pe::NamedId(kPayloadType);
    NameIndex index;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].type == payloadType)
            index[pe::DescribeId(resources[i].name)].push_back(i);
    }
    return index;
}

// Takes the name out of the index so that what is left at the end is what the launcher skips.
std::optional<std::size_t> TakeResource(NameIndex& index, const std::string& name,
                                        PayloadSurvey& survey) {
    auto found = index.find(name);
    if (found == index.end())
        return std::nullopt;
    if (found->second.size() > 1)
        survey.faults.push_back(name + ": stored in " + std::to_string(found->second.size()) +
                                " languages; the launcher would pick one of them");
    std::size_t first = found->second.front();
    index.erase(found);
    return first;
}

void SurveyNamedBlocks(NameIndex& index, PayloadSurvey& survey) {
    for (const NamedBlock& named : kNamedBlocks) {
        std::string name(named.resource);
        std::optional<std::size_t> at = TakeResource(index, name, survey);
        if (!at) {
            if (named.resource == kInstallerResource)
                survey.faults.push_back(name + ": missing; the launcher would have no installer "
                                               "to start");
            continue;
        }
        PayloadEntry entry{name, std::string(named.fileName), PayloadRole::NamedBlock, *at, {}};
        entry.block = InspectBlock(survey.resources[*at].data);
        for (const std::string& fault : entry.block->faults)
            survey.faults.push_back(name + ": " + fault);
        survey.entries.push_back(std::move(entry));
    }
}

// The launcher takes packs for as long as their numbers follow one another from the first.
std::uint32_t SurveyReachablePacks(NameIndex& index, PayloadSurvey& survey) {
    std::uint32_t number = kFirstPackNumber;
    for (;; ++number) {
        std::string name = PackResourceName(number);
        std::optional<std::size_t> at = TakeResource(index, name, survey);
        if (!at)
            return number;
        survey.entries.push_back({name, PackFileName(number), PayloadRole::Pack, *at, {}});
    }
}

// What the launcher never reaches: numbered packs after the gap in number order, then the rest.
std::vector<std::string> UnreachableNames(const NameIndex& index) {
    std::vector<std::pair<std::uint32_t, std::string>> packs;
    std::vector<std::string> others;
    for (const auto& [name, indices] : index) {
        if (std::optional<std::uint32_t> number = ParsePackNumber(name))
            packs.emplace_back(*number, name);
        else
            others.push_back(name);
    }
    std::sort(packs.begin(), packs.end());
    std::vector<std::string> names;
    for (auto& [number, name] : packs)
        names.push_back(std::move(name));
    names.insert(names.end(), others.begin(), others.end());
    return names;
}

void SurveyUnreachable(const NameIndex& index, std::uint32_t missingPack, PayloadSurvey& survey) {
    const std::string gap = PackResourceName(missingPack);
    for (const std::string& name : UnreachableNames(index)) {
        std::string reason = ParsePackNumber(name)
                                 ? gap + " is missing and the launcher stops at the first gap"
                                 : "the launcher does not ask for this name";
        survey.faults.push_back(name + ": never extracted; " + reason);
        survey.entries.push_back({name, "", PayloadRole::Unreachable, index.at(name).front(), {}});
    }
}

} // namespace

PayloadSurvey SurveyPayload(std::span<const std::uint8_t> image) {
    PayloadSurvey survey;
    survey.resources = pe::ReadResources(image);
    NameIndex index = IndexPayloadResources(survey.resources);
    SurveyNamedBlocks(index, survey);
    std::uint32_t missingPack = SurveyReachablePacks(index, survey);
    SurveyUnreachable(index, missingPack, survey);
    return survey;
}

} // namespace setup_pack
