#include "builder/cli/payload_survey.h"

#include "builder/cli/payload_names.h"
#include "builder/pe/resource_tree.h"

#include <algorithm>
#include <map>

namespace setup_pack {

namespace {

using Entry = pe::ResourceTree::Entry;

// The payload names as stored, each with every entry that holds it (more than one only in a
// damaged directory). What is left at the end is what the launcher never finds.
using NameIndex = std::map<std::string, std::vector<const Entry*>>;

class Surveyor {
  public:
    Surveyor(const pe::ResourceTree& tree, PayloadSurvey& survey) : tree_(tree), survey_(survey) {}

    void Run() {
        faults_.Absorb(tree_.OrderFaults(), "resource directory: ");
        const Entry* type = FindPayloadType();
        if (type != nullptr) {
            for (const Entry& name : tree_.Children(*type)) {
                index_[pe::DescribeId(tree_.Key(name))].push_back(&name);
            }
        }
        SurveyNamedBlocks(type);
        std::uint32_t missingPack = SurveyReachablePacks(type);
        SurveyUnreachable(missingPack);
        survey_.faults = faults_.Lines();
        survey_.faultCount = faults_.Total();
    }

  private:
    // The payload type as the loader finds it; a stored one that its search misses is reported,
    // and its names are all unreachable.
    const Entry* FindPayloadType() {
        const pe::ResourceId payloadType = pe::NamedId(kPayloadType);
        const Entry* found = tree_.Find(tree_.Root(), payloadType);
        if (found != nullptr) {
            return found;
        }
        for (const Entry& type : tree_.Children(tree_.Root())) {
            if (tree_.Key(type) == payloadType) {
                faults_.Add(std::string(kPayloadType) +
                            ": stored, but the loader's search for the type does "
                            "not find it; the launcher would extract nothing");
                for (const Entry& name : tree_.Children(type)) {
                    unseen_.push_back(&name);
                }
                return nullptr;
            }
        }
        return nullptr;
    }

    // The language the loader takes for a name: the neutral one, else the first stored.
    std::span<const std::uint8_t> LanguageData(const Entry& name) {
        const Entry* neutral = tree_.Find(name, pe::kLanguageNeutral);
        const auto languages = tree_.Children(name);
        return tree_.Data(neutral != nullptr ? *neutral : languages.front());
    }

    // What the launcher gets when it asks for this name: the entry the loader's search finds,
    // taken out of the index so that what is left is what it never reaches.
    const Entry* Take(const Entry* type, const std::string& name) {
        const Entry* found = type != nullptr ? tree_.Find(*type, pe::NamedId(name)) : nullptr;
        auto stored = index_.find(name);
        if (found == nullptr) {
            if (stored != index_.end()) {
                faults_.Add(name + ": stored, but the loader's search does not find "
                                   "it where the names are out of order");
            }
            return nullptr;
        }
        if (stored != index_.end()) {
            std::erase(stored->second, found);
            if (stored->second.empty()) {
                index_.erase(stored);
            }
        }
        const std::size_t languages = tree_.Children(*found).size();
        if (languages == 0) {
            faults_.Add(name + ": has no data; the launcher would find nothing");
            return nullptr;
        }
        if (languages > 1) {
            faults_.Add(name + ": stored in " + std::to_string(languages) +
                        " languages; the launcher would pick one of them");
        }
        return found;
    }

    void SurveyNamedBlocks(const Entry* type) {
        for (const NamedBlock& named : kNamedBlocks) {
            std::string name(named.resource);
            const Entry* found = Take(type, name);
            if (found == nullptr) {
                if (named.resource == kInstallerResource) {
                    faults_.Add(name + ": missing; the launcher would have no "
                                       "installer to start");
                }
                continue;
            }
            PayloadEntry entry{name,
                               std::string(named.fileName),
                               PayloadRole::NamedBlock,
                               LanguageData(*found),
                               {}};
            entry.block = InspectBlock(entry.data);
            for (const std::string& fault : entry.block->faults) {
                faults_.Add(name + ": " + fault);
            }
            survey_.entries.push_back(std::move(entry));
        }
    }

    // The launcher takes packs for as long as their numbers follow one another from the first.
    std::uint32_t SurveyReachablePacks(const Entry* type) {
        for (std::uint32_t number = kFirstPackNumber;; ++number) {
            std::string name = PackResourceName(number);
            const Entry* found = Take(type, name);
            if (found == nullptr) {
                return number;
            }
            survey_.entries.push_back(
                {name, PackFileName(number), PayloadRole::Pack, LanguageData(*found), {}});
        }
    }

    // What the launcher never reaches: numbered packs after the gap in number order, then the
    // rest, then the names of a payload type the loader does not find.
    void SurveyUnreachable(std::uint32_t missingPack) {
        std::vector<std::pair<std::uint32_t, const Entry*>> packs;
        std::vector<const Entry*> others;
        for (const auto& [name, entries] : index_) {
            for (const Entry* entry : entries) {
                if (std::optional<std::uint32_t> number = ParsePackNumber(name)) {
                    packs.emplace_back(*number, entry);
                } else {
                    others.push_back(entry);
                }
            }
        }
        std::stable_sort(packs.begin(), packs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::string gap =
            PackResourceName(missingPack) + " is missing and the launcher stops at the first gap";
        for (const auto& [number, entry] : packs) {
            AddUnreachable(*entry, gap.c_str());
        }
        for (const Entry* entry : others) {
            AddUnreachable(*entry, "the launcher does not ask for this name");
        }
        for (const Entry* entry : unseen_) {
            AddUnreachable(*entry, "the launcher does not find its type");
        }
    }

    // Past the faults kept, an entry the launcher never reaches is only counted: a hostile
    // directory can hold millions, and a row for each would outgrow the file.
    void AddUnreachable(const Entry& entry, const char* reason) {
        if (faults_.Full()) {
            faults_.Count();
            return;
        }
        const std::string name = pe::DescribeId(tree_.Key(entry));
        faults_.Add(name + ": never extracted; " + reason);
        const bool hasData = !tree_.Children(entry).empty();
        survey_.entries.push_back({name,
                                   "",
                                   PayloadRole::Unreachable,
                                   hasData ? LanguageData(entry) : std::span<const std::uint8_t>(),
                                   {}});
    }

    const pe::ResourceTree& tree_;
    PayloadSurvey& survey_;
    NameIndex index_;
    std::vector<const Entry*> unseen_;
    pe::FaultLog faults_;
};

} // namespace

PayloadSurvey SurveyPayload(std::vector<std::uint8_t> image) {
    PayloadSurvey survey;
    survey.image = std::move(image);
    survey.tree = pe::ReadResourceTree(survey.image);
    Surveyor(survey.tree, survey).Run();
    return survey;
}

} // namespace setup_pack
