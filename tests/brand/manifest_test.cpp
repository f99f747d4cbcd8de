// Manifests: well-formed XML with an assembly root is taken and anything else refused at the place
// of the fault; the execution level is set in place, or added where it belongs, keeping every
// other byte.
#include "builder/brand/manifest.h"
#include "builder/brand/xml.h"
#include "tests/brand/expect_refusal.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

// If the file cannot be opened the text comes back empty, which shows up in the tests as a
// manifest without a root element.
std::string LauncherManifest() {
    std::ifstream in(LAUNCHER_MANIFEST);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence only. If there is none, the test is marked as failed and the text
// comes back unchanged, so a comparison built on it cannot pass unnoticed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

constexpr const char* kOpen = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                              "manifestVersion=\"1.0\">";

TEST(Manifest, TakesWellFormedManifestsOfEveryCommonShape) {
    // Between them these cover a byte order mark, a prefixed and self-closing root, single and
    // double quotes, and a declaration, comments and a processing instruction around the root. The
    // last also has named, decimal and hexadecimal references and a CDATA section whose contents
    // would be refused as plain text.
    const std::string kGood[] = {
        LauncherManifest(),
        "\xEF\xBB\xBF" + std::string(kOpen) + "</assembly>",
        "<asmv1:assembly xmlns:asmv1='urn:schemas-microsoft-com:asm.v1'/>",
        "<?xml version='1.0'?>\n<!-- c -->\n<?pi x?>" + std::string(kOpen) +
            "<description>A &amp; B &#169; &#x263A; <![CDATA[<raw> & ]]></description>"
            "<file name=\"a&lt;b.dll\"/></assembly>\n<!-- after -->\n",
    };
    for (const std::string& text : kGood) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(brand::CheckManifest(text));
    }
}

TEST(Manifest, RefusesWhatIsNotWellFormedOrNotAnAssemblyAtTheFault) {
    const std::string open = kOpen;
    // Lines and columns count from 1 and point at the offending character. In "<assembly a=1/>"
    // the unquoted 1 is the 13th character; in "<assembly a='1' a='2'/>" the second a is the 17th.
    // The mismatched end tag stands on a line of its own, so its column 6, the b of </b>, does not
    // depend on the length of kOpen. In the UTF-8 case the byte C3 opens a two-byte sequence that
    // '(' cannot continue.
    const std::pair<std::string, const char*> kBad[] = {
        {"", "line 1, column 1: the document has no root element"},
        {"just text", "line 1, column 1: the document has no root element"},
        {open, "is not closed"},
        {open + "\n<a></b></assembly>", "line 2, column 6: an end tag that does not close <a>"},
        {open + "</assembly><assembly/>", "a second element after the root element"},
        {open + "</assembly>x", "text after the root element"},
        {"<assembly a=1/>", "line 1, column 13: expected a quoted attribute value"},
        {"<assembly a='1' a='2'/>", "line 1, column 17: the attribute a appears twice"},
        {"<assembly a='<'/>", "a '<' inside an attribute value"},
        {"<assembly a='1'b='2'/>", "expected white space"},
        {open + "&nbsp;</assembly>", "an unknown entity &nbsp;"},
        {open + "&;</assembly>", "an unknown entity &;"},
        {open + "a & b</assembly>", "a '&' that starts no reference"},
        {open + "&#0;</assembly>", "a reference to a character XML does not allow"},
        {open + "]]></assembly>", "\"]]>\" outside a CDATA section"},
        {open + "<!-- a -- b --></assembly>", "\"--\" inside a comment"},
        {open + "<![CDATA[x</assembly>", "a CDATA section is not closed"},
        {"<!DOCTYPE assembly [<!ENTITY e 'x'>]><assembly/>", "a document type declaration"},
        {"\n<?xml version='1.0'?><assembly/>", "line 2, column 1: an XML declaration that is not"},
        {"<?xml version='1.0' encoding='UTF-16'?><assembly/>", "the encoding UTF-16 is declared"},
        {"<?xml encoding='UTF-8'?><assembly/>", "does not start with version"},
        {"<assembly>\xC3(</assembly>", "not UTF-8 text"},
        {"<assembly>\x01</assembly>", "a control character"},
        {"<1assembly/>", "expected a name"},
        {"<configuration/>", "the root element is <configuration>, not the <assembly>"},
    };
    for (const auto& bad : kBad) {
        SCOPED_TRACE(bad.first);
        ExpectRefusal([&] { brand::CheckManifest(bad.first); }, bad.second);
    }
}

TEST(ExecutionLevel, IsSetInPlaceKeepingEveryOtherByte) {
    const std::string launcher = LauncherManifest();
    EXPECT_EQ(brand::ExecutionLevel(launcher), "asInvoker");
    const std::string raised = brand::WithExecutionLevel(launcher, "requireAdministrator");
    // The expected text is made by plain replacement in the input, so a change to white space,
    // quotes or attribute order anywhere else would fail the comparison.
    EXPECT_EQ(raised, Replaced(launcher, "level=\"asInvoker\"", "level=\"requireAdministrator\""));

    // Two level elements side by side, and both must be set. The first keeps its single quotes and
    // its place after uiAccess; the second has no level yet and gains one in double quotes. The
    // inner Replaced cannot touch the second, which has no level='asInvoker' to find.
    const std::string prefixed =
        "<a:assembly xmlns:a='urn:schemas-microsoft-com:asm.v1'>"
        "<v3:trustInfo xmlns:v3='urn:schemas-microsoft-com:asm.v3'><v3:security>"
        "<v3:requestedPrivileges>"
        "<v3:requestedExecutionLevel uiAccess='false' level='asInvoker'/>"
        "<v3:requestedExecutionLevel/></v3:requestedPrivileges></v3:security></v3:trustInfo>"
        "</a:assembly>";
    EXPECT_EQ(brand::WithExecutionLevel(prefixed, "highestAvailable"),
              Replaced(Replaced(prefixed, "level='asInvoker'", "level='highestAvailable'"),
                       "<v3:requestedExecutionLevel/>",
                       "<v3:requestedExecutionLevel level=\"highestAvailable\"/>"));
}

// Windows reads the level only at the end of trustInfo > security > requestedPrivileges, in an
// assembly namespace; a decoy anywhere else, even first, is not what it runs with.
TEST(ExecutionLevel, IsReadOnlyWhereWindowsReadsIt) {
    const std::string open = kOpen;
    // The chain declares no namespace, so it takes that of the trustInfo around it, or the asm.v1
    // default of kOpen where trustInfo declares none. The same text is therefore read in one case
    // and ignored in another.
    const std::string chain = "<security><requestedPrivileges><requestedExecutionLevel "
                              "level='requireAdministrator'/></requestedPrivileges></security>";
    const std::string decoy = "<requestedExecutionLevel level='asInvoker'/>";
    // The field read counts the level elements that stand where Windows looks, and ignored those
    // that stand elsewhere; level is empty when read is 0.
    struct Case {
        std::string manifest;
        std::optional<std::string> level;
        std::size_t read, ignored;
    };
    // The first case puts the decoy ahead of the real element. The second has two valid chains,
    // one in asm.v2 and one in the inherited asm.v1, so read is 2. The third has the right path in
    // a foreign namespace. In the last, the extra <x> puts the chain one step too deep and the
    // decoy sits directly under the root, so both are ignored.
    const Case kCases[] = {
        {open + decoy + "<trustInfo xmlns='urn:schemas-microsoft-com:asm.v3'>" + chain +
             "</trustInfo></assembly>",
         "requireAdministrator", 1, 1},
        {open + "<trustInfo xmlns='urn:schemas-microsoft-com:asm.v2'>" + chain + "</trustInfo>" +
             "<trustInfo>" + chain + "</trustInfo></assembly>",
         "requireAdministrator", 2, 0},
        {open + "<trustInfo xmlns='urn:example:elsewhere'>" + chain + "</trustInfo></assembly>",
         std::nullopt, 0, 1},
        {open + "<x><trustInfo>" + chain + "</trustInfo></x>" + decoy + "</assembly>", std::nullopt,
         0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.manifest);
        const brand::ExecutionLevelElements found = brand::ReadExecutionLevel(c.manifest);
        EXPECT_EQ(found.level, c.level);
        EXPECT_EQ(found.read, c.read);
        EXPECT_EQ(found.ignored, c.ignored);
        // Setting the level must work in the last two cases too, where nothing was read: the chain
        // has to be added, as changing an ignored element would leave the level unread.
        EXPECT_EQ(brand::ExecutionLevel(brand::WithExecutionLevel(c.manifest, "highestAvailable")),
                  "highestAvailable");
    }
}

// The elements of a document with their parents, as the reader reports them.
struct Outline : brand::XmlHandler {
    struct Element {
        std::string name;
        // Index into elements, or -1 for the root.
        int parent;
    };
    std::vector<Element> elements;
    // The elements not yet ended, as indexes with the innermost last. It stays in step only if
    // each start is followed by its end, self-closing elements included.
    std::vector<int> open;
    void StartElement(const brand::XmlStartTag& tag) override {
        // The parent is taken before the new element is pushed; the other way round each element
        // would be its own parent. Prefixes are dropped so that v3:security and security compare
        // equal.
        elements.push_back(
            {std::string(brand::LocalName(tag.name)), open.empty() ? -1 : open.back()});
        open.push_back(int(elements.size()) - 1);
    }
    void EndElement(std::size_t) override { open.pop_back(); }
};

// The chain trustInfo > security > requestedPrivileges > requestedExecutionLevel, each element the
// parent of the next, and the level element's level.
void ExpectLevelInItsPlace(const std::string& manifest, const std::string& level) {
    SCOPED_TRACE(manifest);
    Outline outline;
    brand::ParseXml(manifest, outline);
    const char* const kChain[] = {"assembly", "trustInfo", "security", "requestedPrivileges",
                                  "requestedExecutionLevel"};
    // Starting from -1 makes the first round look for the root; each later round looks only among
    // the children of the element just found.
    int parent = -1;
    for (const char* name : kChain) {
        int found = -1;
        for (std::size_t i = 0; i < outline.elements.size(); ++i) {
            if (outline.elements[i].parent == parent && outline.elements[i].name == name) {
                // A second match under the same parent means that an element was added beside one
                // that could have been used.
                EXPECT_EQ(found, -1) << "a second <" << name << ">";
                found = int(i);
            }
        }
        // Leaves this function at once: with parent set to -1 the next name would be looked for at
        // the root.
        ASSERT_NE(found, -1) << "no <" << name << ">";
        parent = found;
    }
    EXPECT_EQ(brand::ExecutionLevel(manifest), level);
}

TEST(ExecutionLevel, IsAddedWhereItBelongsWithTheElementsAManifestLacks) {
    const std::string open = kOpen;
    // Each lacks a different part of the chain: all of it, all of it under a root that must first
    // be opened, the part inside a self-closing security, and only the level element under
    // prefixed parents.
    const std::string kWithout[] = {
        open + "\n  <description>x</description>\n</assembly>\n",
        "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'/>",
        open + "<trustInfo xmlns='urn:schemas-microsoft-com:asm.v3'><security/></trustInfo>"
               "</assembly>",
        open + "<v3:trustInfo xmlns:v3='urn:schemas-microsoft-com:asm.v3'><v3:security>"
               "<v3:requestedPrivileges></v3:requestedPrivileges></v3:security></v3:trustInfo>"
               "</assembly>",
    };
    for (const std::string& manifest : kWithout) {
        EXPECT_EQ(brand::ExecutionLevel(manifest), std::nullopt);
        ExpectLevelInItsPlace(brand::WithExecutionLevel(manifest, "requireAdministrator"),
                              "requireAdministrator");
    }
    const std::string added = brand::WithExecutionLevel(kWithout[0], "asInvoker");
    EXPECT_EQ(added.substr(0, kWithout[0].find("</assembly>")),
              kWithout[0].substr(0, kWithout[0].find("</assembly>")))
        << "what stood before is kept";
    // The new trustInfo must name its own namespace, as it would otherwise inherit asm.v1 from the
    // root.
    EXPECT_NE(added.find("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">"),
              std::string::npos)
        << added;
}

} // namespace
