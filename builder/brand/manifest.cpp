#include "builder/brand/manifest.h"

#include "builder/brand/xml.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace brand {

namespace {

constexpr std::string_view kRootName = "assembly";
constexpr std::string_view kLevelElement = "requestedExecutionLevel";
constexpr std::string_view kLevelAttribute = "level";
// Where the level stands, from the root down: each element inside the one before.
constexpr std::array<std::string_view, 4> kLevelPath = {"trustInfo", "security",
                                                        "requestedPrivileges", kLevelElement};
constexpr std::size_t kLevelDepth = kLevelPath.size(); // of the level element, the root being 0
constexpr std::array<std::string_view, 3> kAssemblyNamespaces = {
    "urn:schemas-microsoft-com:asm.v1", "urn:schemas-microsoft-com:asm.v2",
    "urn:schemas-microsoft-com:asm.v3"};
constexpr std::string_view kTrustNamespace = " xmlns=\"urn:schemas-microsoft-com:asm.v3\"";
constexpr std::string_view kNamespaceAttribute = "xmlns";
constexpr std::string_view kIndent = "  ";

std::string_view Prefix(std::string_view name) {
    return name.substr(0, name.size() - LocalName(name).size());
}

std::string_view Value(std::string_view text, const XmlAttribute& attribute) {
    return text.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
}

const XmlAttribute* FindAttribute(std::span<const XmlAttribute> attributes, std::string_view name) {
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == name) {
            return &attribute;
        }
    }
    return nullptr;
}

// Follows the elements on the way to the level, and counts every requestedExecutionLevel. Only
// the open elements down to the level's depth are kept, with their namespace declarations, so an
// element's namespace is found by looking at no more than that many, and memory does not grow
// with nesting.
class LevelFinder : public XmlHandler {
  public:
    // A requestedExecutionLevel where Windows reads it.
    struct Level {
        std::optional<XmlAttribute> attribute;
        std::size_t nameEnd = 0;
    };
    // The first element at a depth of the path inside the first one above it.
    struct Host {
        std::string_view name;
        bool empty = false;
        std::size_t contentEnd = 0;
    };

    explicit LevelFinder(std::string_view text) : text_(text) {}

    void StartElement(const XmlStartTag& tag) override {
        const bool isLevel = LocalName(tag.name) == kLevelElement;
        const std::size_t depth = open_.size();
        if (deeper_ > 0 || depth > kLevelDepth) {
            ++deeper_;
            ignored_ += isLevel ? 1 : 0;
            return;
        }
        Frame frame;
        frame.declarations = Declarations(tag);
        if (depth == 0) {
            root_ = tag.name;
            frame.onPath = frame.host = true;
            host_ = {tag.name, tag.empty, 0};
            open_.push_back(std::move(frame));
            return;
        }
        frame.onPath = open_.back().onPath && LocalName(tag.name) == kLevelPath[depth - 1] &&
                       InAssemblyNamespace(tag.name, frame);
        if (frame.onPath && depth < kLevelDepth && open_.back().host && hostDepth_ == depth - 1) {
            frame.host = true;
            hostDepth_ = depth;
            host_ = {tag.name, tag.empty, 0};
        }
        if (isLevel && frame.onPath) {
            const XmlAttribute* attribute = FindAttribute(tag.attributes, kLevelAttribute);
            levels_.push_back({attribute ? std::optional(*attribute) : std::nullopt, tag.nameEnd});
        } else if (isLevel) {
            ++ignored_;
        }
        open_.push_back(std::move(frame));
    }

    void EndElement(std::size_t contentEnd) override {
        if (deeper_ > 0) {
            --deeper_;
            return;
        }
        if (open_.back().host && hostDepth_ == open_.size() - 1) {
            host_.contentEnd = contentEnd;
        }
        open_.pop_back();
    }

    std::string_view Root() const { return root_; }
    const std::vector<Level>& Levels() const { return levels_; }
    std::size_t Ignored() const { return ignored_; }
    // The deepest of the path's first elements that the manifest has (the root when it has
    // none), and its depth: how many of the path's elements it already holds.
    const Host& Deepest() const { return host_; }
    std::size_t DeepestDepth() const { return hostDepth_; }

  private:
    // A namespace declaration: the prefix ("" for the default namespace) and its name.
    using Declaration = std::pair<std::string_view, std::string_view>;
    struct Frame {
        std::vector<Declaration> declarations;
        bool onPath = false;
        bool host = false;
    };

    std::vector<Declaration> Declarations(const XmlStartTag& tag) const {
        std::vector<Declaration> found;
        for (const XmlAttribute& attribute : tag.attributes) {
            if (attribute.name == kNamespaceAttribute) {
                found.emplace_back("", Value(text_, attribute));
            } else if (Prefix(attribute.name) == "xmlns:") {
                found.emplace_back(LocalName(attribute.name), Value(text_, attribute));
            }
        }
        return found;
    }

    // Declarations on the element itself count, then those of the open elements, innermost first.
    bool InAssemblyNamespace(std::string_view name, const Frame& own) const {
        const std::string_view prefix = Prefix(name);
        const std::string_view wanted =
            prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1);
        std::optional<std::string_view> space = Lookup(own, wanted);
        for (auto it = open_.rbegin(); !space && it != open_.rend(); ++it) {
            space = Lookup(*it, wanted);
        }
        return space && std::find(kAssemblyNamespaces.begin(), kAssemblyNamespaces.end(), *space) !=
                            kAssemblyNamespaces.end();
    }

    static std::optional<std::string_view> Lookup(const Frame& frame, std::string_view prefix) {
        for (const auto& [declared, space] : frame.declarations) {
            if (declared == prefix) {
                return space;
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::string_view root_;
    std::vector<Frame> open_; // down to the level's depth
    std::size_t deeper_ = 0;  // open elements below that, where no level counts
    std::vector<Level> levels_;
    std::size_t ignored_ = 0;
    Host host_;
    std::size_t hostDepth_ = 0;
};

LevelFinder FindLevels(std::string_view text) {
    LevelFinder finder(text);
    ParseXml(text, finder);
    if (LocalName(finder.Root()) != kRootName) {
        throw std::invalid_argument("the root element is <" + std::string(finder.Root()) +
                                    ">, not the <assembly> of a manifest");
    }
    return finder;
}

std::string Indent(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += kIndent;
    }
    return text;
}

// The elements of the level's path from `from` on, nested, with the level element innermost.
std::string LevelMarkup(std::size_t from, std::string_view prefix, std::string_view level) {
    std::string open, close;
    for (std::size_t i = from; i + 1 < kLevelPath.size(); ++i) {
        const std::string name = std::string(prefix) + std::string(kLevelPath[i]);
        const std::string_view space = i == 0 ? kTrustNamespace : "";
        open += Indent(i + 1) + "<" + name + std::string(space) + ">\n";
        close = Indent(i + 1) + "</" + name + ">\n" + close;
    }
    return open + Indent(kLevelDepth) + "<" + std::string(prefix) + std::string(kLevelElement) +
           " level=\"" + std::string(level) + "\" uiAccess=\"false\"/>\n" + close;
}

std::string InsertLevel(std::string_view text, const LevelFinder& finder, std::string_view level) {
    const std::size_t found = finder.DeepestDepth();
    const LevelFinder::Host& host = finder.Deepest();
    const std::string markup = LevelMarkup(found, found == 0 ? "" : Prefix(host.name), level);
    std::string out(text);
    if (host.empty) {
        out.replace(host.contentEnd, 2,
                    ">\n" + markup + Indent(found) + "</" + std::string(host.name) + ">");
    } else {
        out.insert(host.contentEnd, markup);
    }
    return out;
}

} // namespace

void CheckManifest(std::string_view text) {
    FindLevels(text);
}

ExecutionLevelElements ReadExecutionLevel(std::string_view manifest) {
    const LevelFinder finder = FindLevels(manifest);
    ExecutionLevelElements found;
    found.read = finder.Levels().size();
    found.ignored = finder.Ignored();
    for (const LevelFinder::Level& element : finder.Levels()) {
        if (element.attribute) {
            found.level = std::string(Value(manifest, *element.attribute));
            break;
        }
    }
    return found;
}

std::optional<std::string> ExecutionLevel(std::string_view manifest) {
    return ReadExecutionLevel(manifest).level;
}

std::string WithExecutionLevel(std::string_view manifest, std::string_view level) {
    const LevelFinder finder = FindLevels(manifest);
    if (finder.Levels().empty()) {
        return InsertLevel(manifest, finder, level);
    }
    // The edits are in document order, so the text is copied once, each edit in its turn.
    std::string out;
    out.reserve(manifest.size() + finder.Levels().size() * (level.size() + 10));
    std::size_t copied = 0;
    const std::string inserted = " level=\"" + std::string(level) + "\"";
    for (const LevelFinder::Level& element : finder.Levels()) {
        const std::size_t at = element.attribute ? element.attribute->valueStart : element.nameEnd;
        out.append(manifest.substr(copied, at - copied));
        out.append(element.attribute ? std::string(level) : inserted);
        copied = element.attribute ? element.attribute->valueEnd : element.nameEnd;
    }
    out.append(manifest.substr(copied));
    return out;
}

} // namespace brand
