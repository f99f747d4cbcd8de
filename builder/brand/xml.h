#pragma once
// A small strict XML reader for application manifests: it checks that a document is well-formed
// and records where its elements and attribute values stand, so that a caller can edit the text in
// place and keep every other byte.
#include <cstddef>
#include <string_view>
#include <vector>

namespace brand {

struct XmlAttribute {
    std::string_view name;
    std::size_t valueStart = 0; // offset of the value's first character, inside its quotes
    std::size_t valueEnd = 0;   // offset of the closing quote
};

struct XmlElement {
    std::string_view name;      // with its prefix, if any
    std::size_t nameEnd = 0;    // offset just past the name in the start tag
    std::size_t contentEnd = 0; // offset of its end tag's "</", or of the "/>" of an empty element
    bool empty = false;         // written <name/>, so it has no end tag to put content before
    int parent = -1;            // index of the enclosing element; -1 for the root
    std::vector<XmlAttribute> attributes;
};

// Every element in document order; the first is the root.
struct XmlDocument {
    std::vector<XmlElement> elements;
};

// The name without its namespace prefix: "asmv3:trustInfo" gives "trustInfo".
std::string_view LocalName(std::string_view name);

// Checks that text is one well-formed XML 1.0 document in UTF-8 (a byte-order mark may lead):
// an optional declaration, one root element, properly nested and matching tags, quoted attribute
// values without '<' and without repeated names, known entity and valid character references,
// comments without "--", complete CDATA sections and processing instructions, and nothing but
// comments, processing instructions and white space around the root. A document type declaration
// is refused: manifests have none, and refusing it keeps entity definitions out. Throws
// std::invalid_argument with the line and column of the first problem.
XmlDocument ParseXml(std::string_view text);

} // namespace brand
