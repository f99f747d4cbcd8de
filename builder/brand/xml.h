#pragma once
// A small strict XML reader for application manifests: it checks that a document is well-formed
// and records where its elements and attribute values stand, so that a caller can edit the text in
// place and keep every other byte.
#include <cstddef>
#include <span>
#include <string_view>

namespace brand {

struct XmlAttribute {
    std::string_view name;
    std::size_t valueStart = 0; // offset of the value's first character, inside its quotes
    std::size_t valueEnd = 0;   // offset of the closing quote
};

struct XmlStartTag {
    std::string_view name;   // with its prefix, if any
    std::size_t nameEnd = 0; // offset just past the name
    bool empty = false;      // written <name/>, so it has no end tag to put content before
    std::span<const XmlAttribute> attributes;
};

// What a reader learns of the elements, in document order, while the text is checked: each start
// tag, and then the end of the element, once its content has been read. Nothing of an element is
// kept once it has ended, so that what a reader holds is up to it.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void StartElement(const XmlStartTag& tag) = 0;
    // contentEnd is the offset of the end tag's "</", or of the "/>" of an empty element.
    virtual void EndElement(std::size_t contentEnd) = 0;
};

// The name without its namespace prefix: "asmv3:trustInfo" gives "trustInfo".
std::string_view LocalName(std::string_view name);

// Checks that text is one well-formed XML 1.0 document in UTF-8 (a byte-order mark may lead):
// an optional declaration, one root element, properly nested and matching tags, quoted attribute
// values without '<' and without repeated names, known entity and valid character references,
// comments without "--", complete CDATA sections and processing instructions, and nothing but
// comments, processing instructions and white space around the root. A document type declaration
// is refused: manifests have none, and refusing it keeps entity definitions out. Throws
// std::invalid_argument with the line and column of the first problem; what the handler was told
// before it is then void.
//
// Time is linear in the text; memory is the names of the open elements and the attributes of one
// start tag, each a fixed few dozen bytes for at least two bytes of text.
void ParseXml(std::string_view text, XmlHandler& handler);

} // namespace brand
