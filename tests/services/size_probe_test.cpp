// ProbeFileSize against real files, directories, drives and large sparse files under Wine.
#include "platform/program_directory.h"
#include "services/size_probe.h"
#include "tests/support/scratch.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Past this the probe's own copy of the path (1024 bytes with the zero) cannot hold it.
const size_t LONGEST_PATH = 1023;
// A sparse file that takes more than this on disk would mean the test is filling the disk.
const LONGLONG SPARSE_ALLOCATION_LIMIT = 1 << 20;

class SizeProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string& root = scratch.path();
        ASSERT_TRUE(WriteWholeFile(root + "empty.bin", ""));
        ASSERT_TRUE(WriteWholeFile(root + "hundred.bin", std::string(100, 'h')));
        ASSERT_TRUE(WriteWholeFile(root + "hidden.bin", std::string(30, 's')));
        ASSERT_TRUE(SetFileAttributesA((root + "hidden.bin").c_str(),
                                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        ASSERT_TRUE(MakeDirectory(root + "dir"));
        ASSERT_TRUE(WriteWholeFile(root + "dir\\a.txt", std::string(10, 'a')));
        ASSERT_TRUE(WriteWholeFile(root + "dir\\b.bin", std::string(20, 'b')));
        RecordProgramDirectory(Wide(root).c_str());
        ASSERT_TRUE(SetCurrentDirectoryA(ModuleDirectory().c_str()));
    }

    // The removal of a scratch directory fails while it is the current one.
    void TearDown() override { SetCurrentDirectoryA(ModuleDirectory().c_str()); }

    std::string ProgramDirectory() const { return WithoutTrailingBackslash(scratch.path()); }

    ScratchDirectory scratch{ModuleDirectory() + "scratch-probe\\"};
};

// ---- Paths in the scratch directory ----

struct PathCase {
    const char* name;
    const char* path; // inside the scratch directory, or as given when bare
    bool bare;
    i32 expected;
};

const PathCase PATH_CASES[] = {
    {"EmptyFile", "empty.bin", false, 0},
    {"FileOfHundredBytes", "hundred.bin", false, 100},
    {"HiddenSystemFileCountsLikeAnyOther", "hidden.bin", false, 30},
    {"FileWithOneTrailingBackslash", "hundred.bin\\", false, 100},
    {"DirectoryWithoutBackslash", "dir", false, PROBE_DIRECTORY},
    {"DirectoryWithOneBackslash", "dir\\", false, PROBE_DIRECTORY},
    {"TwoBackslashesAreSearchedWithOneLeft", "dir\\\\", false, PROBE_NOTHING},
    {"MissingFile", "missing.bin", false, PROBE_NOTHING},
    {"MissingDirectoryOnTheWay", "nowhere\\hundred.bin", false, PROBE_NOTHING},
    {"PatternGivesItsMatch", "dir\\*.txt", false, 10},
    {"PatternMatchingNothing", "dir\\*.none", false, PROBE_NOTHING},
    {"PatternMatchingADirectory", "d?r", false, PROBE_DIRECTORY},
    {"BareNameIsLookedUpInProgramDirectory", "hundred.bin", true, 100},
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class SizeProbePathTest : public SizeProbeTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SizeProbePathTest, AnswersAndLeavesProgramDirectoryCurrent) {
    const PathCase& c = GetParam();
    std::string path = c.bare ? c.path : scratch.path() + c.path;

    EXPECT_EQ(ProbeFileSize(Wide(path).c_str()), c.expected) << path;
    EXPECT_EQ(CurrentDirectory(), ProgramDirectory());
}

INSTANTIATE_TEST_SUITE_P(Paths, SizeProbePathTest, ::testing::ValuesIn(PATH_CASES),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SizeProbeTest, AbsentOrEmptyPathFindsNothingAndLeavesCurrentDirectoryAsItWas) {
    EXPECT_EQ(ProbeFileSize(nullptr), PROBE_NOTHING);
    EXPECT_EQ(ProbeFileSize(L""), PROBE_NOTHING);
    EXPECT_EQ(CurrentDirectory(), WithoutTrailingBackslash(ModuleDirectory()));
}

// A path that names the 100-byte file through "." steps, at exactly length characters.
std::string HundredThroughPathOfLength(const std::string& root, size_t length) {
    std::string path = root;
    const std::string name = "hundred.bin";
    if ((length - path.size() - name.size()) % 2 != 0) {
        path += "dir\\..\\";
    }
    while (path.size() + name.size() < length) {
        path += ".\\";
    }
    return path + name;
}

// Under Wine a path this long finds nothing in any case; what counts is that the probe neither
// cuts it nor writes past its copy.
TEST_F(SizeProbeTest, PathLongerThanItsCopyFindsNothing) {
    for (size_t length : {LONGEST_PATH + 1, 4 * (LONGEST_PATH + 1)}) {
        SCOPED_TRACE(length);
        std::string tooLong = HundredThroughPathOfLength(scratch.path(), length);
        ASSERT_EQ(tooLong.size(), length);

        EXPECT_EQ(ProbeFileSize(Wide(tooLong).c_str()), PROBE_NOTHING);
        EXPECT_EQ(CurrentDirectory(), ProgramDirectory());
    }
}

// ---- Drive designations ----

// A letter with no drive behind it in this prefix.
std::string FreeDriveLetter() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'C'; letter--) {
        if (!(drives & (1u << (letter - 'A')))) {
            return std::string(1, letter);
        }
    }
    return "";
}

TEST_F(SizeProbeTest, DriveDesignationsAreAnsweredFromTheDriveTypeAlone) {
    std::string free = FreeDriveLetter();
    ASSERT_FALSE(free.empty());
    // A search for "C:x" would find this file; the designation must not look for it.
    ScratchFile x("C:\\x");
    ASSERT_TRUE(WriteWholeFile(x.path(), std::string(100, 'x')));
    struct DriveCase {
        std::string path;
        i32 expected;
    };
    const DriveCase cases[] = {
        {"C:", PROBE_DIRECTORY},       {"C:\\", PROBE_DIRECTORY}, {free + ":", PROBE_NOTHING},
        {free + ":\\", PROBE_NOTHING}, {"C:x", PROBE_NOTHING},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProbeFileSize(Wide(c.path).c_str()), c.expected);
        EXPECT_EQ(CurrentDirectory(), ProgramDirectory());
    }
}

// ---- Sizes beyond 31 bits ----

// Makes a file of size bytes that takes (almost) no room on disk. False when it cannot.
bool MakeSparseFile(const std::string& path, LONGLONG size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    FILE_STANDARD_INFO info{};
    bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
              GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) &&
              info.EndOfFile.QuadPart == size &&
              info.AllocationSize.QuadPart < SPARSE_ALLOCATION_LIMIT;
    CloseHandle(file);
    return ok;
}

TEST_F(SizeProbeTest, SizeIsItsLowThirtyTwoBitsReadAsSigned) {
    struct LargeCase {
        LONGLONG size;
        i32 expected;
    };
    const LargeCase cases[] = {
        {(1LL << 31) - 1, INT_MAX},
        {1LL << 31, INT_MIN},
        {1LL << 32, 0},
        {(1LL << 32) + 5, 5},
    };
    std::string path = scratch.path() + "large.bin";
    for (const LargeCase& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(MakeSparseFile(path, c.size));
        EXPECT_EQ(ProbeFileSize(Wide(path).c_str()), c.expected);
        ASSERT_TRUE(DeleteFileA(path.c_str()));
    }
}

} // namespace
