/*
 * Checks the encoding and control characters of the whole text, then walks it with one offset,
 * pos_, and reports elements to the handler as it passes them. Parse takes the prolog, the root
 * element and what trails it in that order; each Parse method starts with pos_ at its construct
 * and leaves it just past. The names in open_ tie end tags to start tags, and stand in for
 * recursion, so deep nesting uses heap memory and not the call stack. Any problem leaves through
 * FailAt as an exception, possibly after the handler has already heard of earlier elements.
 */
#include "builder/brand/xml.h"

#include "builder/brand/utf16.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace brand {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kPredefinedEntities[] = {"lt", "gt", "amp", "apos", "quot"};
constexpr char32_t kLastCodePoint = 0x10FFFF;
// The markup that opens and closes the constructs the parser skips over by its length.
constexpr std::string_view kDeclarationOpen = "<?xml";
constexpr std::string_view kInstructionOpen = "<?";
constexpr std::string_view kInstructionClose = "?>";
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCommentDashes = "--";
constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
constexpr std::string_view kEmptyTagClose = "/>";
constexpr std::string_view kEndTagOpen = "</";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Each byte from 0x80 up counts as a name character, so a multi-byte UTF-8 character passes whole
// without being decoded. This relies on Parse having checked the encoding first.
bool IsNameStart(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || byte >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Applied to the values of numeric references. The gaps leave out surrogates, 0xFFFE and 0xFFFF,
// and the control characters other than tab, line feed and carriage return.
bool IsXmlChar(char32_t value) {
    return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
           (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= kLastCodePoint);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a plain char
               // above 0x7F can be, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

class Parser {
  public:
    Parser(std::string_view text, XmlHandler& handler) : text_(text), handler_(handler) {}

    void Parse() {
        if (!IsUtf8(text_)) {
            throw std::invalid_argument("not UTF-8 text, the encoding manifests are read in");
        }
        if (text_.starts_with(kByteOrderMark)) {
            pos_ = kByteOrderMark.size();
        }
        // Done once ahead of the walk, so the searches that jump over comments, CDATA sections and
        // instructions need not look at the characters they pass.
        CheckCharacters();
        const std::size_t afterOpen = pos_ + kDeclarationOpen.size();
        // The character after "<?xml" decides: "<?xml-stylesheet" is an ordinary instruction and
        // is left to ParseMisc, while "<?xml?>" is taken as a declaration and then fails for want
        // of a version.
        if (text_.substr(pos_).starts_with(kDeclarationOpen) && afterOpen < text_.size() &&
            (IsSpace(text_[afterOpen]) || text_[afterOpen] == '?')) {
            ParseDeclaration();
        }
        ParseMisc();
        if (AtEnd() || Peek() != '<') {
            Fail("the document has no root element");
        }
        ParseElements();
        ParseMisc();
        if (!AtEnd()) {
            Fail(Peek() == '<' ? "a second element after the root element"
                               : "text after the root element");
        }
    }

  private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Has no bounds check, so callers test AtEnd first.
    char Peek() const { return text_[pos_]; }
    bool LooksAt(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

    [[noreturn]] void Fail(const std::string& problem) const { FailAt(pos_, problem); }

    [[noreturn]] void FailAt(std::size_t at, const std::string& problem) const {
        const std::string_view before = text_.substr(0, std::min(at, text_.size()));
        const std::size_t line = 1 + std::count(before.begin(), before.end(), '\n');
        const std::size_t lineStart = before.rfind('\n');
        // Columns count bytes from 1, not characters. With a line feed at offset 3, a problem at
        // offset 5 is in column 5 - 3 = 2; on the first line, offset 5 is column 6.
        const std::size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
        throw std::invalid_argument("line " + std::to_string(line) + ", column " +
                                    std::to_string(column) + ": " + problem);
    }

    void CheckCharacters() const {
        for (std::size_t at = pos_; at < text_.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text_[at]);
            if (byte < 0x20 && !IsSpace(text_[at])) {
                FailAt(at, "a control character, which XML does not allow");
            }
        }
    }

    void Expect(std::string_view s, const char* what) {
        if (!LooksAt(s)) {
            Fail(std::string("expected ") + what);
        }
        pos_ += s.size();
    }

    bool SkipSpace() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsSpace(Peek())) {
            ++pos_;
        }
        return pos_ != start;
    }

    // Moves past the next `end`, which must come; the text before it is returned.
    std::string_view Through(std::string_view end, const char* what) {
        // When the closing mark is absent, pos_ has not moved yet, so the error points at where
        // the search began and not at the end of the text.
        const std::size_t found = text_.find(end, pos_);
        if (found == std::string_view::npos) {
            Fail(std::string(what) + " is not closed with \"" + std::string(end) + "\"");
        }
        const std::string_view inside = text_.substr(pos_, found - pos_);
        pos_ = found + end.size();
        return inside;
    }

    std::string_view ParseName() {
        const std::size_t start = pos_;
        if (AtEnd() || !IsNameStart(Peek())) {
            Fail("expected a name");
        }
        while (!AtEnd() && IsNameChar(Peek())) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // Only checks the reference; nothing is replaced, since callers work with offsets into the raw
    // text. Errors point at the '&', kept in start.
    void ParseReference() {
        const std::size_t start = pos_++;
        const std::size_t semicolon = text_.find(';', pos_);
        // The limit of ten characters between '&' and ';' also bounds the number: at most nine
        // decimal digits after "#" or eight hex digits after "#x", so the value fits 32 bits and
        // std::stoul below cannot throw for its range.
        if (semicolon == std::string_view::npos || semicolon - pos_ > 10) {
            FailAt(start, "a '&' that starts no reference (write &amp; for the character)");
        }
        const std::string_view body = text_.substr(pos_, semicolon - pos_);
        pos_ = semicolon + 1;
        if (std::find(std::begin(kPredefinedEntities), std::end(kPredefinedEntities), body) !=
            std::end(kPredefinedEntities)) {
            return;
        }
        const bool hex = body.starts_with("#x");
        // Without a leading '#' the digits stay empty and the body is reported as an unknown
        // entity. Only a lower-case x marks hex: "#x41" gives the digits "41" in base 16, while
        // "#X41" gives "X41" in base 10, which is refused.
        const std::string_view digits =
            body.starts_with('#') ? body.substr(hex ? 2 : 1) : std::string_view();
        const bool numeric = body.starts_with('#') && !digits.empty() &&
                             std::all_of(digits.begin(), digits.end(), [hex](char c) {
                                 return (c >= '0' && c <= '9') ||
                                        (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                             });
        if (!numeric) {
            FailAt(start, "an unknown entity &" + std::string(body) + ";");
        }
        const unsigned long value = std::stoul(std::string(digits), nullptr, hex ? 16 : 10);
        if (!IsXmlChar(static_cast<char32_t>(value)) || value > kLastCodePoint) {
            FailAt(start, "a reference to a character XML does not allow");
        }
    }

    // Character data up to the next '<' (or the end), with its references checked.
    void ParseText() {
        while (!AtEnd() && Peek() != '<') {
            if (Peek() == '&') {
                ParseReference();
                continue;
            }
            // XML reserves this sequence in character data, so it is refused here; inside a CDATA
            // section Through consumes it and ParseText never meets it.
            if (LooksAt(kCdataClose)) {
                Fail("\"]]>\" outside a CDATA section");
            }
            ++pos_;
        }
    }

    void ParseComment() {
        pos_ += kCommentOpen.size();
        // The search starts after the opening mark, so its own dashes cannot serve as the closing
        // ones: "<!-->" does not count as a complete comment.
        const std::size_t start = pos_;
        const std::size_t dashes = text_.find(kCommentDashes, pos_);
        if (dashes == std::string_view::npos) {
            Fail("a comment is not closed with \"-->\"");
        }
        const std::size_t afterDashes = dashes + kCommentDashes.size();
        // The first "--" has to be the one that closes the comment. A comment ending in "--->"
        // therefore fails, because its first two dashes are followed by a third and not by '>'.
        if (afterDashes >= text_.size() || text_[afterDashes] != '>') {
            FailAt(dashes, "\"--\" inside a comment");
        }
        if (dashes > start && text_[dashes - 1] == '-') {
            FailAt(dashes - 1, "\"--\" inside a comment");
        }
        pos_ = afterDashes + 1;
    }

    void ParseInstruction() {
        const std::size_t start = pos_;
        pos_ += kInstructionOpen.size();
        // Parse takes a real declaration before any other markup, so one that arrives here has
        // something ahead of it, even a single space, or stands later in the text. Other spellings
        // such as "<?XML" are refused here too.
        if (EqualsIgnoringCase(ParseName(), "xml")) {
            FailAt(start, "an XML declaration that is not at the very start");
        }
        if (!LooksAt(kInstructionClose) && !SkipSpace()) {
            Fail("expected white space or \"?>\" after the instruction's name");
        }
        Through(kInstructionClose, "a processing instruction");
    }

    // Runs both before and after the root element. It stops without complaint at anything it does
    // not know, and Parse decides whether that is a root element, the end, or an error.
    void ParseMisc() {
        for (;;) {
            SkipSpace();
            if (LooksAt(kCommentOpen)) {
                ParseComment();
            } else if (LooksAt(kInstructionOpen)) {
                ParseInstruction();
            } else if (LooksAt("<!DOCTYPE")) {
                Fail("a document type declaration, which a manifest has no use for");
            } else {
                return;
            }
        }
    }

    // name = "value" or 'value'; the value is checked for references and stray '<'.
    XmlAttribute ParseAttribute() {
        XmlAttribute attribute;
        attribute.name = ParseName();
        SkipSpace();
        Expect("=", "'=' after the attribute name");
        SkipSpace();
        if (AtEnd() || (Peek() != '"' && Peek() != '\'')) {
            Fail("expected a quoted attribute value");
        }
        // In a="xy" starting at offset 0, the quote is at 2, valueStart is 3, valueEnd is 5 and
        // pos_ ends at 6. The other kind of quote may stand inside the value, as only the opening
        // kind ends it.
        const char quote = text_[pos_++];
        attribute.valueStart = pos_;
        while (!AtEnd() && Peek() != quote) {
            if (Peek() == '<') {
                Fail("a '<' inside an attribute value");
            }
            if (Peek() == '&') {
                ParseReference();
            } else {
                ++pos_;
            }
        }
        if (AtEnd()) {
            // Points at the opening quote, since a missing closing quote has already carried pos_
            // to the end of the text.
            FailAt(attribute.valueStart - 1, "an attribute value is not closed");
        }
        attribute.valueEnd = pos_++;
        return attribute;
    }

    void ParseDeclaration() {
        pos_ += kDeclarationOpen.size();
        std::vector<XmlAttribute> pseudo;
        // White space is needed before each pseudo-attribute: without it the loop ends and the
        // Expect below fails.
        while (SkipSpace() && !LooksAt(kInstructionClose)) {
            pseudo.push_back(ParseAttribute());
        }
        Expect(kInstructionClose, "\"?>\" to end the XML declaration");
        const auto value = [this](const XmlAttribute& a) {
            return text_.substr(a.valueStart, a.valueEnd - a.valueStart);
        };
        if (pseudo.empty() || pseudo[0].name != "version" || !value(pseudo[0]).starts_with("1.")) {
            Fail("the XML declaration does not start with version=\"1.0\"");
        }
        // A declaration without an encoding passes, as XML then takes the text as UTF-8. The name
        // is matched in any case, so "utf-8" is accepted.
        for (const XmlAttribute& a : pseudo) {
            if (a.name == "encoding" && !EqualsIgnoringCase(value(a), "UTF-8")) {
                FailAt(a.valueStart, "the encoding " + std::string(value(a)) +
                                         " is declared; manifests are read as UTF-8");
            }
        }
    }

    // Repeated names are found with a set, so that a tag of many attributes takes linear time;
    // the few of a usual tag need none.
    void CheckDistinct() const {
        if (attributes_.size() < 2) {
            return;
        }
        std::unordered_set<std::string_view> seen;
        seen.reserve(attributes_.size());
        for (const XmlAttribute& attribute : attributes_) {
            if (!seen.insert(attribute.name).second) {
                // Attribute names are views into text_, so the distance between the pointers is
                // the offset of the repeated name.
                FailAt(static_cast<std::size_t>(attribute.name.data() - text_.data()),
                       "the attribute " + std::string(attribute.name) + " appears twice");
            }
        }
    }

    // A start tag, told to the handler; returns true when the element has content to follow (not
    // "/>").
    bool ParseStartTag() {
        ++pos_;
        XmlStartTag tag;
        tag.name = ParseName();
        tag.nameEnd = pos_;
        // The vector is reused from tag to tag, so the span in XmlStartTag holds only during the
        // StartElement call; a handler that needs the attributes later has to copy them. The names
        // in it are views into the document text and last as long as that text.
        attributes_.clear();
        std::size_t emptyEnd = 0;
        for (;;) {
            const bool spaced = SkipSpace();
            if (LooksAt(kEmptyTagClose)) {
                tag.empty = true;
                emptyEnd = pos_;
                pos_ += kEmptyTagClose.size();
                break;
            }
            if (LooksAt(">")) {
                ++pos_;
                break;
            }
            if (AtEnd()) {
                Fail("the start tag of <" + std::string(tag.name) + "> is not closed");
            }
            // Space is optional before '>' and "/>" but required before an attribute, so
            // a="1"b="2" is refused at the b.
            if (!spaced) {
                Fail("expected white space, '>' or \"/>\" in the start tag");
            }
            attributes_.push_back(ParseAttribute());
        }
        // Comes before the handler call, so StartElement only receives tags whose attribute names
        // are distinct.
        CheckDistinct();
        tag.attributes = attributes_;
        handler_.StartElement(tag);
        // An empty element gets its EndElement at once and never enters open_, which keeps starts
        // and ends paired for the handler.
        if (tag.empty) {
            handler_.EndElement(emptyEnd);
            return false;
        }
        open_.push_back(tag.name);
        return true;
    }

    void ParseEndTag() {
        // Needs a non-empty open_, which the loop in ParseElements ensures. Names are compared as
        // written, prefix and case included. The view refers to the text, not to the vector.
        const std::string_view name = open_.back();
        const std::size_t contentEnd = pos_;
        pos_ += kEndTagOpen.size();
        const std::size_t at = pos_;
        if (ParseName() != name) {
            FailAt(at, "an end tag that does not close <" + std::string(name) + ">");
        }
        SkipSpace();
        Expect(">", "'>' to end the end tag");
        open_.pop_back();
        handler_.EndElement(contentEnd);
    }

    void ParseElements() {
        // For a root written <name/> nothing is pushed, so the loop does not run and the
        // document's element is already complete.
        ParseStartTag();
        while (!open_.empty()) {
            ParseText();
            if (AtEnd()) {
                Fail("the element <" + std::string(open_.back()) + "> is not closed");
            }
            // ParseText stopped at a '<', and the order of these tests matters: comments and CDATA
            // sections also begin with "<!" and must be recognised before the general "<!"
            // refusal, and a start tag is what remains.
            if (LooksAt(kEndTagOpen)) {
                ParseEndTag();
            } else if (LooksAt(kCommentOpen)) {
                ParseComment();
            } else if (LooksAt(kCdataOpen)) {
                pos_ += kCdataOpen.size();
                Through(kCdataClose, "a CDATA section");
            } else if (LooksAt(kInstructionOpen)) {
                ParseInstruction();
            } else if (LooksAt("<!")) {
                Fail("a declaration inside an element");
            } else {
                ParseStartTag();
            }
        }
    }

    std::string_view text_;
    XmlHandler& handler_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;   // the names of the open elements, the root first
    std::vector<XmlAttribute> attributes_; // of the start tag being read
};

} // namespace

std::string_view LocalName(std::string_view name) {
    // Cuts at the first colon only: "a:b:c" gives "b:c".
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void ParseXml(std::string_view text, XmlHandler& handler) {
    // A Parser carries the position and open names of one document, so each call makes its own.
    // Exceptions thrown by the handler pass through to the caller.
    Parser(text, handler).Parse();
}

} // namespace brand
