#include "builder/pe/resource_reader.h"

#include "builder/pe/format_error.h"
#include "builder/pe/resource_tree.h"

namespace pe {

std::vector<Resource> ReadResources(std::span<const std::uint8_t> image) {
    const ResourceTree tree = ReadResourceTree(image);
    std::vector<Resource> resources;
    // Data entries may share bytes; the copies may not add up to more than the file holds.
    std::uint64_t dataBudget = image.size();
    for (const auto& type : tree.Children(tree.Root())) {
        for (const auto& name : tree.Children(type)) {
            for (const auto& language : tree.Children(name)) {
                const auto data = tree.Data(language);
                if (data.size() > dataBudget) {
                    throw FormatError("resource data add up to more than the file holds");
                }
                dataBudget -= data.size();
                resources.push_back({tree.Key(type), tree.Key(name), tree.Key(language),
                                     language.codePage,
                                     std::vector<std::uint8_t>(data.begin(), data.end())});
            }
        }
    }
    return resources;
}

} // namespace pe
