#include "builder/pe/resource_reader.h"

#include "builder/pe/format_error.h"
#include "builder/pe/resource_tree.h"

namespace pe {

namespace {

std::uint64_t NameBytes(const ResourceId& id) {
    const auto* name = std::get_if<std::u16string>(&id);
    return name == nullptr ? 0 : 2 * name->size();
}

} // namespace

std::vector<Resource> ReadResources(std::span<const std::uint8_t> image) {
    const ResourceTree tree = ReadResourceTree(image);
    std::vector<Resource> resources;
    // Entries may share data and name strings, which each resource copies: the copies may not add
    // up to more than the file holds, so that a hostile file cannot make them grow beyond it.
    std::uint64_t budget = image.size();
    const auto spend = [&budget](std::uint64_t amount) {
        if (amount > budget) {
            throw FormatError("resource data and names copied per resource add up to more than "
                              "the file holds");
        }
        budget -= amount;
    };
    for (const auto& type : tree.Children(tree.Root())) {
        for (const auto& name : tree.Children(type)) {
            for (const auto& language : tree.Children(name)) {
                const auto data = tree.Data(language);
                spend(data.size() + NameBytes(tree.Key(type)) + NameBytes(tree.Key(name)));
                resources.push_back({tree.Key(type), tree.Key(name), tree.Key(language),
                                     language.codePage,
                                     std::vector<std::uint8_t>(data.begin(), data.end())});
            }
        }
    }
    return resources;
}

} // namespace pe
