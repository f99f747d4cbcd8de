#include "builder/brand/manifest.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "builder/brand/xml.h"

namespace brand {

namespace {

constexpr std::string_view kRootName = "assembly";
constexpr std::string_view kLevelElement = "requestedExecutionLevel";
constexpr std::string_view kLevelAttribute = "level";
// Where the level stands, from the root down: each element inside the one before.
constexpr std::array<std::string_view, 3> kLevelPath = {"trustInfo", "security",
                                                        "requestedPrivileges"};
constexpr std::string_view kTrustNamespace = " xmlns=\"urn:schemas-microsoft-com:asm.v3\"";
constexpr std::string_view kIndent = "  ";

XmlDocument ParseManifest(std::string_view text) {
    XmlDocument document = ParseXml(text);
    if (LocalName(document.elements.front().name) != kRootName) {
        throw std::invalid_argument("the root element is <" +
                                    std::string(document.elements.front().name) +
                                    ">, not the <assembly> of a manifest");
    }
    return document;
}

const XmlAttribute* FindAttribute(const XmlElement& element, std::string_view name) {
    for (const XmlAttribute& attribute : element.attributes) {
        if (attribute.name == name)
            return &attribute;
    }
    return nullptr;
}

// The first child of parent with that local name, or -1.
int FindChild(const XmlDocument& document, int parent, std::string_view name) {
    for (std::size_t i = 0; i < document.elements.size(); ++i) {
        if (document.elements[i].parent == parent && LocalName(document.elements[i].name) == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::string Indent(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += kIndent;
    return text;
}

// The elements of the level's path from `from` on, nested, with the level element innermost.
std::string LevelMarkup(std::size_t from, std::string_view prefix, std::string_view level) {
    std::string open, close;
    for (std::size_t i = from; i < kLevelPath.size(); ++i) {
        const std::string name = std::string(prefix) + std::string(kLevelPath[i]);
        const std::string_view space = i == 0 ? kTrustNamespace : "";
        open += Indent(i + 1) + "<" + name + std::string(space) + ">\n";
        close = Indent(i + 1) + "</" + name + ">\n" + close;
    }
    return open + Indent(kLevelPath.size() + 1) + "<" + std::string(prefix) +
           std::string(kLevelElement) + " level=\"" + std::string(level) +
           "\" uiAccess=\"false\"/>\n" + close;
}

std::string_view Prefix(std::string_view name) {
    return name.substr(0, name.size() - LocalName(name).size());
}

std::string InsertLevel(std::string_view text, const XmlDocument& document,
                        std::string_view level) {
    int deepest = 0;
    std::size_t found = 0;
    for (; found < kLevelPath.size(); ++found) {
        const int child = FindChild(document, deepest, kLevelPath[found]);
        if (child < 0)
            break;
        deepest = child;
    }
    const XmlElement& host = document.elements[deepest];
    const std::string markup = LevelMarkup(found, found == 0 ? "" : Prefix(host.name), level);
    std::string out(text);
    if (host.empty)
        out.replace(host.contentEnd, 2,
                    ">\n" + markup + Indent(found) + "</" + std::string(host.name) + ">");
    else
        out.insert(host.contentEnd, markup);
    return out;
}

} // namespace

void CheckManifest(std::string_view text) {
    ParseManifest(text);
}

std::optional<std::string> ExecutionLevel(std::string_view manifest) {
    const XmlDocument document = ParseManifest(manifest);
    for (const XmlElement& element : document.elements) {
        if (LocalName(element.name) != kLevelElement)
            continue;
        if (const XmlAttribute* level = FindAttribute(element, kLevelAttribute))
            return std::string(
                manifest.substr(level->valueStart, level->valueEnd - level->valueStart));
    }
    return std::nullopt;
}

std::string WithExecutionLevel(std::string_view manifest, std::string_view level) {
    const XmlDocument document = ParseManifest(manifest);
    std::vector<const XmlElement*> levels;
    for (const XmlElement& element : document.elements) {
        if (LocalName(element.name) == kLevelElement)
            levels.push_back(&element);
    }
    if (levels.empty())
        return InsertLevel(manifest, document, level);
    std::string out(manifest);
    // From the last to the first, so that each edit leaves the offsets before it valid.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (const XmlAttribute* attribute = FindAttribute(**it, kLevelAttribute))
            out.replace(attribute->valueStart, attribute->valueEnd - attribute->valueStart, level);
        else
            out.insert((*it)->nameEnd, " level=\"" + std::string(level) + "\"");
    }
    return out;
}

} // namespace brand
