// Setups made by setup-pack, run by the launcher under Wine: the test installer inside reports
// every file of its work directory with size and CRC-32, which must match the inputs and what
// setup-pack extract writes; a signed setup verifies, still runs, and still reads.
#include "tests/builder/payload_cases.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"
#include "tests/support/installer_report.h"

#include <gtest/gtest.h>

namespace {

// File name -> size and CRC-32.
using FileSums = std::map<std::string, std::pair<std::uint64_t, std::uint32_t>>;

FileSums SumsOf(const std::map<std::string, fs::path>& files) {
    FileSums sums;
    for (const auto& [name, path] : files) {
        Bytes content = ReadBytes(path);
        sums[name] = {content.size(), ReferenceCrc32(content)};
    }
    return sums;
}

FileSums SumsOfDirectory(const fs::path& directory) {
    std::map<std::string, fs::path> files;
    for (const std::string& name : FileNames(directory)) {
        files[name] = directory / name;
    }
    return SumsOf(files);
}

// Runs the setup under Wine and returns what its installer reported.
FileSums RunUnderWine(const fs::path& setup, const fs::path& dir) {
    fs::path report = dir / "report.txt";
    fs::remove(report);
    CommandResult run =
        RunCommand({WINE_RUN, setup.string()}, {"SETUP_TEST_REPORT=" + WinePath(report)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(report)) << "the installer did not run";
    return ReadInstallerReport(report.string()).files;
}

class UnderWine : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(UnderWine, TheInstallerSeesEveryPayloadFileAsExtractWritesIt) {
    const PayloadCase& c = GetParam();
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", c.packs, TEST_INSTALLER);
    fs::path setup = dir / "setup.exe";
    CommandResult build = RunTool(BuildArguments(payload, setup, c.store));
    ASSERT_EQ(build.exitCode, 0) << build.err;

    FileSums seen = RunUnderWine(setup, dir);
    EXPECT_EQ(seen, SumsOf(ExpectedFiles(payload)));

    CommandResult extract = RunTool({"extract", setup.string(), (dir / "out").string()});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(SumsOfDirectory(dir / "out"), seen);
}

INSTANTIATE_TEST_SUITE_P(Payloads, UnderWine, PayloadCases(), PayloadCaseName);

// Signing appends a certificate table after the sections; the launcher and the reader must not
// mind it.
TEST(Signed, SetupVerifiesRunsAndReads) {
    fs::path dir = FreshTestDirectory();
    Payload payload = WritePayload(dir / "in", 2, TEST_INSTALLER);
    fs::path setup = dir / "setup.exe";
    ASSERT_EQ(RunTool(BuildArguments(payload, setup, false)).exitCode, 0);
    fs::path key = dir / "key.pem", certificate = dir / "cert.pem",
             signedSetup = dir / "signed.exe";
    CommandResult made = RunCommand({OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                     "-keyout", key.string(), "-out", certificate.string(), "-days",
                                     "2", "-subj", "/CN=setup-pack test"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    CommandResult sign =
        RunCommand({OSSLSIGNCODE, "sign", "-certs", certificate.string(), "-key", key.string(),
                    "-n", "setup-pack test", "-in", setup.string(), "-out", signedSetup.string()});
    ASSERT_EQ(sign.exitCode, 0) << sign.out << sign.err;
    ASSERT_NE(ReadBytes(signedSetup), ReadBytes(setup));

    CommandResult check = RunCommand(
        {OSSLSIGNCODE, "verify", "-in", signedSetup.string(), "-CAfile", certificate.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("Signature verification: ok"), std::string::npos) << check.out;

    EXPECT_EQ(RunUnderWine(signedSetup, dir), SumsOf(ExpectedFiles(payload)));
    CommandResult verify = RunTool({"verify", signedSetup.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    CommandResult listSigned = RunTool({"list", "--json", signedSetup.string()});
    CommandResult listPlain = RunTool({"list", "--json", setup.string()});
    ASSERT_EQ(listSigned.exitCode, 0) << listSigned.err;
    EXPECT_EQ(listSigned.out.substr(listSigned.out.find("\"resources\"")),
              listPlain.out.substr(listPlain.out.find("\"resources\"")));
}

} // namespace
