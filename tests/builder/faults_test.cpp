// verify and extract on damaged setups: one flipped byte in any packed block, a stream damaged
// behind a CRC-32 that was made to match, and numbered packs with a gap.
#include "builder/bytes/byte_fields.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_writer.h"
#include "pack/format.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>

namespace {

// The reference points into the caller's vector. Callers here pass a temporary, so they copy what
// they need before the end of the same statement, when the vector is destroyed.
const pe::Resource& PayloadResource(const std::vector<pe::Resource>& resources,
                                    const std::string& name) {
    for (const pe::Resource& resource : resources) {
        if (resource.type == pe::NamedId("MYRES") && resource.name == pe::NamedId(name)) {
            return resource;
        }
    }
    throw std::runtime_error("no resource " + name);
}

// A compressed setup of the standard payload, and where each block lies in its file.
struct BuiltSetup {
    fs::path dir;
    // The sound file as built. Tests damage a copy of it, so one build can serve several cases.
    Bytes image;

    // Finds the block by searching the whole file for the resource's bytes and taking the first
    // match, so the result is a file offset to which header and packed offsets can be added. A
    // block whose bytes also occurred earlier in the file would be located there instead.
    std::size_t BlockOffset(const std::string& name) const {
        const pe::ResourceData data = PayloadResource(pe::ReadResources(image), name).data;
        const Bytes block(data.begin(), data.end());
        auto found = std::search(image.begin(), image.end(), block.begin(), block.end());
        if (found == image.end()) {
            throw std::runtime_error(name + " not found in the file");
        }
        return std::size_t(found - image.begin());
    }

    // Variants share the one path, so a later call replaces the earlier file; a test must finish
    // running the tool on one variant before it writes the next.
    fs::path WriteVariant(const Bytes& bytes) const {
        fs::path path = dir / "damaged.exe";
        WriteBytes(path, bytes);
        return path;
    }
};

BuiltSetup BuildStandardSetup() {
    BuiltSetup setup{FreshTestDirectory(), {}};
    Payload payload = WritePayload(setup.dir / "in", 1);
    CommandResult build = RunTool(BuildArguments(payload, setup.dir / "setup.exe", false));
    // The ASSERT macros of GoogleTest need a function that returns void, so a failed build is
    // thrown instead, and GoogleTest reports the exception as a failure of the calling test.
    if (build.exitCode != 0) {
        throw std::runtime_error("build failed: " + build.err);
    }
    setup.image = ReadBytes(setup.dir / "setup.exe");
    return setup;
}

// Where in a block the byte is flipped.
enum class Field {
    Signature,
    PackedSize,
    UnpackedSize,
    Crc,
    // The order matters: FlippedByte compares with >= FirstPacked to tell packed bytes from header
    // fields, so a new header field belongs above this line.
    FirstPacked,
    MiddlePacked,
    LastPacked
};

struct FieldCase {
    Field field;
    const char* label;
};

// GoogleTest finds this by argument-dependent lookup and names the case by its label; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.label;
}

// Offset from the start of the block. The packed size must be the sound one and at least 1: with
// 100 packed bytes, MiddlePacked is 50 bytes past the header and LastPacked 99, while a size of 0
// would put LastPacked on the header's last byte.
std::size_t FieldOffset(Field field, std::uint32_t packedSize) {
    switch (field) {
    case Field::Signature:
        return 0;
    case Field::PackedSize:
        return BLOCK_PACKED_SIZE_OFFSET;
    case Field::UnpackedSize:
        return BLOCK_UNPACKED_SIZE_OFFSET;
    case Field::Crc:
        return BLOCK_CRC_OFFSET;
    case Field::FirstPacked:
        return BLOCK_HEADER_SIZE;
    case Field::MiddlePacked:
        return BLOCK_HEADER_SIZE + packedSize / 2;
    // Leaves the switch for the return below, so the function ends in a return for any value; an
    // enumerator without a case would land there too.
    case Field::LastPacked:
        break;
    }
    return BLOCK_HEADER_SIZE + packedSize - 1;
}

const std::vector<std::string> kBlocks = {"LOGO", "INSTALL", "SETTINGS", "UNINSTALL"};
const std::vector<FieldCase> kFields = {
    {Field::Signature, "Signature"},       {Field::PackedSize, "PackedSize"},
    {Field::UnpackedSize, "UnpackedSize"}, {Field::Crc, "Crc"},
    {Field::FirstPacked, "FirstPacked"},   {Field::MiddlePacked, "MiddlePacked"},
    {Field::LastPacked, "LastPacked"}};
// The file that extract writes for each block. Its size also serves as the expected number of
// files in FlippedByte.
const std::map<std::string, std::string> kFileOfBlock = {{"LOGO", "logo.bmp"},
                                                         {"INSTALL", "Install.exe"},
                                                         {"SETTINGS", "Settings"},
                                                         {"UNINSTALL", "UnInstall.exe"}};

class FlippedByte : public ::testing::TestWithParam<std::tuple<std::string, FieldCase>> {};

TEST_P(FlippedByte, FailsVerifyAndKeepsExtractFromWritingThatBlock) {
    const auto& [block, field] = GetParam();
    BuiltSetup setup = BuildStandardSetup();
    std::size_t at = setup.BlockOffset(block);
    Bytes damaged = setup.image;
    // The packed size is read before the flip is stored, so the offset is right even when the
    // flipped byte belongs to the size field. XOR with 1 changes the byte whatever it held.
    damaged[at + FieldOffset(field.field,
                             bytes::ReadLe32(damaged, at + BLOCK_PACKED_SIZE_OFFSET))] ^= 0x01;
    fs::path path = setup.WriteVariant(damaged);

    CommandResult verify = RunTool({"verify", path.string()});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find(block + ": "), std::string::npos) << verify.err;
    // A damaged header field may be reported in various ways, so for those only the block's name
    // is required; a flipped packed byte must show up as a CRC-32 mismatch.
    if (field.field >= Field::FirstPacked) {
        EXPECT_NE(verify.err.find(block + ": CRC-32 mismatch"), std::string::npos) << verify.err;
    }

    CommandResult extract = RunTool({"extract", path.string(), (setup.dir / "out").string()});
    EXPECT_EQ(extract.exitCode, 1) << extract.err;
    std::vector<std::string> written = FileNames(setup.dir / "out");
    EXPECT_EQ(std::count(written.begin(), written.end(), kFileOfBlock.at(block)), 0);
    // Four blocks less the damaged one, plus the file of pack 1, is again 4. The match with the
    // map's size rests on the payload having exactly one pack.
    EXPECT_EQ(written.size(), kFileOfBlock.size()) << "the other three blocks and pack 1";
}

INSTANTIATE_TEST_SUITE_P(EveryBlock, FlippedByte,
                         ::testing::Combine(::testing::ValuesIn(kBlocks),
                                            ::testing::ValuesIn(kFields)),
                         [](const auto& paramInfo) {
                             // Gives names such as LOGO_Signature; GoogleTest accepts only
                             // letters, digits and underscores here, and the names must be unique.
                             return std::get<0>(paramInfo.param) + "_" +
                                    std::get<1>(paramInfo.param).label;
                         });

// The block's CRC-32 made to match its packed bytes as they are now.
void MatchCrcToPackedBytes(Bytes& image, std::size_t at) {
    // The size is taken from the header, so that field must be intact, and the call must follow
    // the last change to the packed bytes, or the CRC-32 would be stale again.
    const std::uint32_t packedSize = bytes::ReadLe32(image, at + BLOCK_PACKED_SIZE_OFFSET);
    Bytes packed(image.begin() + long(at + BLOCK_HEADER_SIZE),
                 image.begin() + long(at + BLOCK_HEADER_SIZE + packedSize));
    bytes::WriteLe32(image, at + BLOCK_CRC_OFFSET, ReferenceCrc32(packed));
}

// The CRC-32 is made to match the damaged bytes, so only the full decode can find the fault.
TEST(StreamDamage, BehindAMatchingCrcIsFoundByDecoding) {
    BuiltSetup setup = BuildStandardSetup();
    for (const std::string block : {"LOGO", "INSTALL", "SETTINGS"}) {
        SCOPED_TRACE(block);
        std::size_t at = setup.BlockOffset(block);
        Bytes damaged = setup.image;
        std::uint32_t packedSize = bytes::ReadLe32(damaged, at + BLOCK_PACKED_SIZE_OFFSET);
        // Equal sizes are taken as a block stored without compression, where a changed byte behind
        // a matching CRC-32 would leave no stream to fail.
        ASSERT_NE(packedSize, bytes::ReadLe32(damaged, at + BLOCK_UNPACKED_SIZE_OFFSET))
            << "not compressed";
        std::size_t bitstream = BLOCK_HEADER_SIZE + STREAM_HEADER_SIZE;
        // The packed size includes the stream header, so that is subtracted before halving, and
        // the flip lands in the middle of the bitstream. If the stream header took 16 bytes of
        // 1016, the byte would be 500 into the bitstream.
        damaged[at + bitstream + (packedSize - STREAM_HEADER_SIZE) / 2] ^= 0x10;
        MatchCrcToPackedBytes(damaged, at);

        CommandResult verify = RunTool({"verify", setup.WriteVariant(damaged).string()});
        EXPECT_EQ(verify.exitCode, 1);
        // The pattern cannot cross a newline, so the word must stand on the line that names this
        // block.
        EXPECT_TRUE(std::regex_search(verify.err, std::regex(block + ": [^\n]*stream")))
            << verify.err;
        // Shows that the recomputed CRC-32 was accepted and that the fault came from decoding.
        EXPECT_EQ(verify.err.find("CRC-32"), std::string::npos) << verify.err;
    }
}

std::string Hex32(std::uint32_t value) {
    // Two characters for 0x, eight digits and the terminating zero make 11; 0x1A becomes
    // 0x0000001A.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

// The stream's own checksum field changed behind a matching CRC-32: a wrong value is named beside
// the one the decoded bytes give, and 0 switches the check off, as it does in the launcher.
TEST(StreamDamage, ChecksumFieldIsComparedWithTheDecodedBytes) {
    BuiltSetup setup = BuildStandardSetup();
    const std::size_t at = setup.BlockOffset("INSTALL");
    const std::size_t field = at + BLOCK_HEADER_SIZE + STREAM_CHECKSUM_OFFSET;
    const std::uint32_t sound = bytes::ReadLe32(setup.image, field);
    // A field of 0 would mean the check was already off, and the second case would then change
    // nothing.
    ASSERT_NE(sound, 0u);
    struct Case {
        std::uint32_t value;
        int exitCode;
        std::string fault; // empty for none
        // The word expected in the last column of list, also used to label the trace.
        const char* listed;
    };
    // Flipping the lowest bit gives a value sure to differ: 0x12345678 is written as 0x12345679,
    // and the message must quote both, the header's first.
    const Case cases[] = {
        {sound ^ 1u, 1,
         "INSTALL: stream checksum mismatch: the header says " + Hex32(sound ^ 1u) +
             ", the decoded bytes give " + Hex32(sound),
         "mismatch"},
        {0, 0, "", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        Bytes damaged = setup.image;
        bytes::WriteLe32(damaged, field, c.value);
        // The checksum field lies within the packed bytes, so changing it also breaks the block's
        // CRC-32, which would be reported as a fault of its own.
        MatchCrcToPackedBytes(damaged, at);
        const fs::path path = setup.WriteVariant(damaged);

        CommandResult verify = RunTool({"verify", path.string()});
        EXPECT_EQ(verify.exitCode, c.exitCode) << verify.err;
        if (!c.fault.empty()) {
            EXPECT_NE(verify.err.find(c.fault), std::string::npos) << verify.err;
        }
        CommandResult list = RunTool({"list", path.string()});
        // The leading newline ties the match to the start of a line, so UNINSTALL cannot satisfy
        // it. The ok before the last column must remain in both cases, since the CRC-32 matches.
        EXPECT_TRUE(std::regex_search(
            list.out, std::regex("\\nINSTALL [^\\n]* ok +" + std::string(c.listed) + " *\\n")))
            << list.out;
    }
}

// PACK1 and PACK3 without PACK2: the launcher stops at PACK2, so PACK3 is never extracted.
pe::Resource Verbatim(const char* name, const char* content) {
    // Takes the bytes up to the terminating zero and leaves that out: "one" gives 3 bytes.
    return {pe::NamedId("MYRES"), pe::NamedId(name), pe::kLanguageNeutral, 0,
            Bytes(content, content + std::char_traits<char>::length(content))};
}

// A payload written straight through the pe library: INSTALL from a real setup, then `rest`.
fs::path CraftSetup(const BuiltSetup& setup, std::vector<pe::Resource> rest) {
    rest.insert(rest.begin(), PayloadResource(pe::ReadResources(setup.image), "INSTALL"));
    return setup.WriteVariant(pe::ReplaceResources(ReadBytes(LAUNCHER_STUB), rest));
}

TEST(PackGap, FailsVerifyAndLimitsExtractToThePacksBeforeIt) {
    BuiltSetup setup = BuildStandardSetup();
    fs::path path = CraftSetup(setup, {Verbatim("PACK1", "one"), Verbatim("PACK3", "three")});

    CommandResult verify = RunTool({"verify", path.string()});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_NE(verify.err.find("PACK3: never extracted; PACK2 is missing"), std::string::npos)
        << verify.err;

    CommandResult list = RunTool({"list", "--json", path.string()});
    // Unlike verify, list succeeds on a payload with a gap and marks the unreachable pack in its
    // extracted field.
    ASSERT_EQ(list.exitCode, 0) << list.err;
    nlohmann::json resources = nlohmann::json::parse(list.out)["resources"];
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[1]["name"], "PACK1");
    EXPECT_TRUE(resources[1]["extracted"]);
    EXPECT_EQ(resources[2]["name"], "PACK3");
    EXPECT_FALSE(resources[2]["extracted"]);

    CommandResult extract = RunTool({"extract", path.string(), (setup.dir / "out").string()});
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    // The exact list shows that PACK1 became the file 1 and that nothing was written for PACK3;
    // extract still exits with 0 and mentions the skipped pack in its error output.
    EXPECT_EQ(FileNames(setup.dir / "out"), (std::vector<std::string>{"1", "Install.exe"}));
    EXPECT_NE(extract.err.find("PACK3"), std::string::npos) << extract.err;
}

// Other payloads the launcher cannot use as a whole; each fault is named.
TEST(UnusablePayload, FailsVerifyWithTheReason) {
    BuiltSetup setup = BuildStandardSetup();
    struct Case {
        // CraftSetup puts INSTALL in front of whatever it is given, so the case without an
        // installer has to write its variant directly.
        bool withInstaller;
        std::vector<pe::Resource> rest;
        const char* message;
    };
    // The last two cases differ in kind: PACK01 is refused for its spelling although PACK1 is
    // present, while PACK2 has a proper name but the sequence breaks before it, at PACK1.
    const Case cases[] = {
        {false,
         {Verbatim("PACK1", "one")},
         "INSTALL: missing; the launcher would have no installer to start"},
        {true,
         {Verbatim("PACK1", "one"), Verbatim("PACK01", "zero-padded")},
         "PACK01: never extracted; the launcher does not ask for this name"},
        {true, {Verbatim("PACK2", "two")}, "PACK2: never extracted; PACK1 is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::path path =
            c.withInstaller
                ? CraftSetup(setup, c.rest)
                : setup.WriteVariant(pe::ReplaceResources(ReadBytes(LAUNCHER_STUB), c.rest));
        CommandResult verify = RunTool({"verify", path.string()});
        EXPECT_EQ(verify.exitCode, 1);
        EXPECT_NE(verify.err.find(c.message), std::string::npos) << verify.err;
    }
}

} // namespace
