// RemoveDirectoryTree against real trees under Wine: what is left afterwards, the result, and the
// current directory.
#include "platform/program_directory.h"
#include "services/tree_removal.h"
#include "tests/support/scratch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const DWORD READ_ONLY = FILE_ATTRIBUTE_READONLY;
const u32 BOTH_FLAGS = REMOVE_RECURSIVE | REMOVE_FORCE;
// Within what the 8-bit calls take; the long-path cases build names that pass it.
const size_t LONGEST_PATH = 254;
const char LINK_TREE_VARIABLE[] = "SERVICES_LINK_TREE";

// A file or, with a trailing backslash, a directory inside the tree; files hold their own name.
struct Entry {
    std::string path;
    DWORD attributes = 0;
};

bool IsDirectoryPath(const std::string& path) {
    return !path.empty() && path.back() == '\\';
}

class TreeRemovalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RecordProgramDirectory(Wide(scratch.path()).c_str());
        ASSERT_TRUE(SetCurrentDirectoryA(ModuleDirectory().c_str()));
    }

    // The removal of a scratch directory fails while it is the current one.
    void TearDown() override { SetCurrentDirectoryA(ModuleDirectory().c_str()); }

    std::string tree() const { return scratch.path() + "tree\\"; }

    void MakeTree(const std::vector<Entry>& entries) {
        ASSERT_TRUE(MakeDirectory(tree()));
        for (const Entry& entry : entries) {
            std::string path = tree() + entry.path;
            bool made = IsDirectoryPath(entry.path) ? MakeDirectory(path)
                                                    : WriteWholeFile(path, entry.path);
            ASSERT_TRUE(made) << path;
            if (entry.attributes != 0) {
                ASSERT_TRUE(SetFileAttributesW(LongPath(path).c_str(), entry.attributes));
            }
        }
    }

    void ExpectProgramDirectoryCurrent() {
        EXPECT_EQ(CurrentDirectory(), WithoutTrailingBackslash(scratch.path()));
    }

    ScratchDirectory scratch{ModuleDirectory() + "scratch-removal\\"};
};

// ---- What one pass leaves ----

struct RemovalCase {
    const char* name;
    std::vector<Entry> tree;
    const char* pattern;
    u32 flags;
    bool removed;
    std::vector<std::string> left; // when not removed, sorted
};

const RemovalCase REMOVAL_CASES[] = {
    {"EmptyDirectory", {}, "*.*", 0, true, {}},
    {"FilesWithAndWithoutDots", {{"a.txt"}, {"Settings"}, {"1"}}, "*.*", 0, true, {}},
    {"SubdirectoryStaysWithoutRecursion",
     {{"a.txt"}, {"sub\\"}, {"sub\\b.txt"}},
     "*.*",
     0,
     false,
     {"sub\\", "sub\\b.txt"}},
    {"EmptySubdirectoryStaysWithoutRecursion", {{"sub\\"}}, "*.*", REMOVE_FORCE, false, {"sub\\"}},
    {"RecursionRemovesEverything",
     {{"a.txt"},
      {"sub\\"},
      {"sub\\b.txt"},
      {"sub\\deeper\\"},
      {"sub\\deeper\\c"},
      {"sub\\deeper\\d.e"},
      {"sub\\f"},
      {"z.txt"},
      {"zz\\"},
      {"zz\\y"}},
     "*.*",
     REMOVE_RECURSIVE,
     true,
     {}},
    {"ReadOnlyFileStaysWithoutForce",
     {{"a.txt", READ_ONLY}, {"b.txt"}},
     "*.*",
     REMOVE_RECURSIVE,
     false,
     {"a.txt"}},
    {"ReadOnlyFileGoesWithForce", {{"a.txt", READ_ONLY}, {"b.txt"}}, "*.*", REMOVE_FORCE, true, {}},
    {"NestedReadOnlyFileGoesWithBoth",
     {{"sub\\"}, {"sub\\ro.txt", READ_ONLY}},
     "*.*",
     BOTH_FLAGS,
     true,
     {}},
    {"NonMatchingPatternChangesNothing",
     {{"a.txt", READ_ONLY}},
     "*.tmp",
     BOTH_FLAGS,
     false,
     {"a.txt"}},
    {"PatternFiltersFilesAndSubdirectoriesOnEveryLevel",
     {{"a.txt"},
      {"b.bin"},
      {"sub.txt\\"},
      {"sub.txt\\c.txt"},
      {"sub.txt\\d.bin"},
      {"other\\"},
      {"other\\e.txt"}},
     "*.txt",
     REMOVE_RECURSIVE,
     false,
     {"b.bin", "other\\", "other\\e.txt", "sub.txt\\", "sub.txt\\d.bin"}},
    // The system's path rules would drop the trailing dot or space, and so name "tree\\trailing",
    // or the parent directory for ".. ".
    {"NamesThatPathRulesWouldShorten",
     {{"trailing."}, {"space "}, {".. \\"}, {".. \\inner.txt"}, {"dir.\\"}, {"dir.\\x"}},
     "*.*",
     BOTH_FLAGS,
     true,
     {}},
    {"AbsentPatternMatchesEverythingOnNestedLevels",
     {{"Settings"}, {"sub\\"}, {"sub\\1"}, {"sub\\deeper\\"}, {"sub\\deeper\\x.y"}},
     nullptr,
     BOTH_FLAGS,
     true,
     {}},
    {"EmptyPatternMatchesEverythingOnNestedLevels",
     {{"Settings"}, {"sub\\"}, {"sub\\1"}, {"sub\\deeper\\"}, {"sub\\deeper\\x.y"}},
     "",
     BOTH_FLAGS,
     true,
     {}},
};

void PrintTo(const RemovalCase& c, std::ostream* out) {
    *out << c.name;
}

class TreeRemovalCaseTest : public TreeRemovalTest,
                            public ::testing::WithParamInterface<std::tuple<RemovalCase, bool>> {};

TEST_P(TreeRemovalCaseTest, LeavesWhatItCouldNotRemove) {
    const auto& [c, withBackslash] = GetParam();
    MakeTree(c.tree);
    std::string directory = withBackslash ? tree() : WithoutTrailingBackslash(tree());

    int result = RemoveDirectoryTree(directory.c_str(), c.pattern, c.flags);

    EXPECT_EQ(result != 0, c.removed);
    EXPECT_EQ(Exists(tree()), !c.removed);
    if (!c.removed) {
        EXPECT_EQ(ListTree(tree()), c.left);
    }
    ExpectProgramDirectoryCurrent();
}

INSTANTIATE_TEST_SUITE_P(OnePass, TreeRemovalCaseTest,
                         ::testing::Combine(::testing::ValuesIn(REMOVAL_CASES), ::testing::Bool()),
                         [](const auto& paramInfo) {
                             return std::string(std::get<0>(paramInfo.param).name) +
                                    (std::get<1>(paramInfo.param) ? "_WithBackslash"
                                                                  : "_WithoutBackslash");
                         });

// ---- Arguments ----

TEST_F(TreeRemovalTest, MissingDirectoryChangesNothing) {
    ASSERT_TRUE(WriteWholeFile(scratch.path() + "keep.txt", "keep"));
    std::string missing = scratch.path() + "missing";

    EXPECT_EQ(RemoveDirectoryTree(missing.c_str(), "*.*", BOTH_FLAGS), 0);

    EXPECT_EQ(ListTree(scratch.path()), std::vector<std::string>{"keep.txt"});
    ExpectProgramDirectoryCurrent();
}

TEST_F(TreeRemovalTest, AbsentOrEmptyDirectoryRemovesNothingYetMakesProgramDirectoryCurrent) {
    // The program directory on drive C:, so that a removal that took "" for the root of the
    // current drive would meet these two files rather than the root of the Linux file system.
    ScratchDirectory home("C:\\services-removal-home\\");
    ScratchFile rootSentinel("C:\\services-removal-sentinel.txt");
    ASSERT_TRUE(WriteWholeFile(rootSentinel.path(), "root"));
    ASSERT_TRUE(WriteWholeFile(home.path() + "sentinel.txt", "home"));
    RecordProgramDirectory(Wide(home.path()).c_str());

    for (const char* directory : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(directory ? "empty" : "absent");
        ASSERT_TRUE(SetCurrentDirectoryA(scratch.path().c_str()));

        EXPECT_EQ(RemoveDirectoryTree(directory, "*.*", REMOVE_FORCE), 0);

        EXPECT_EQ(CurrentDirectory(), WithoutTrailingBackslash(home.path()));
        EXPECT_TRUE(Exists(rootSentinel.path()));
        EXPECT_TRUE(Exists(home.path() + "sentinel.txt"));
    }
    SetCurrentDirectoryA(ModuleDirectory().c_str());
}

TEST_F(TreeRemovalTest, RelativeDirectoryIsTakenFromTheProgramDirectory) {
    MakeTree({{"a.txt"}, {"sub\\"}, {"sub\\b"}});

    EXPECT_NE(RemoveDirectoryTree("tree", "*.*", BOTH_FLAGS), 0);

    EXPECT_FALSE(Exists(tree()));
}

// ---- Files in use, links, names and lengths ----

TEST_F(TreeRemovalTest, FileHeldOpenStaysUntilItIsReleased) {
    MakeTree({{"held.bin"}, {"other.txt"}, {"sub\\"}, {"sub\\inner.txt"}});
    HANDLE held = CreateFileA((tree() + "held.bin").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_EQ(RemoveDirectoryTree(tree().c_str(), "*.*", BOTH_FLAGS), 0);
    EXPECT_EQ(ListTree(tree()), std::vector<std::string>{"held.bin"});

    CloseHandle(held);
    EXPECT_NE(RemoveDirectoryTree(tree().c_str(), "*.*", BOTH_FLAGS), 0);
    EXPECT_FALSE(Exists(tree()));
}

// The Linux side made <root>\tree\ with the link "link" to <root>\decoy\, which holds the
// read-only keep.txt and sub\deep.txt. Wine lets RemoveDirectoryA act on a link's target, so there
// the link cannot go while its target holds files; on Windows the link itself goes.
TEST_F(TreeRemovalTest, LinkedDirectoryIsNeverEntered) {
    const char* root = std::getenv(LINK_TREE_VARIABLE);
    ASSERT_NE(root, nullptr) << LINK_TREE_VARIABLE << " is not set";
    std::string linkTree = std::string(root) + "\\tree\\";
    std::string decoy = std::string(root) + "\\decoy\\";
    ASSERT_TRUE(WriteWholeFile(linkTree + "plain.txt", "plain"));
    ASSERT_EQ(ListTree(linkTree), (std::vector<std::string>{"link\\", "plain.txt"}));
    ASSERT_EQ(ListTree(decoy), (std::vector<std::string>{"keep.txt", "sub\\", "sub\\deep.txt"}));

    int result = RemoveDirectoryTree(linkTree.c_str(), "*.*", BOTH_FLAGS);

    EXPECT_EQ(ListTree(decoy), (std::vector<std::string>{"keep.txt", "sub\\", "sub\\deep.txt"}));
    EXPECT_EQ(ReadWholeFile(decoy + "keep.txt"), std::optional<std::string>("decoy"));
    EXPECT_EQ(ReadWholeFile(decoy + "sub\\deep.txt"), std::optional<std::string>("deep"));
    EXPECT_TRUE(GetFileAttributesA((decoy + "keep.txt").c_str()) & READ_ONLY);
    if (result != 0) {
        EXPECT_FALSE(Exists(linkTree));
    } else {
        EXPECT_EQ(ListTree(linkTree), std::vector<std::string>{"link\\"});
    }
}

// Names the platform can only show as '?' in the ANSI code page are removed all the same.
TEST_F(TreeRemovalTest, NamesOutsideTheCodePageAreRemoved) {
    ASSERT_TRUE(MakeDirectory(tree()));
    std::wstring root = LongPath(tree());
    ASSERT_TRUE(WriteWholeFile(root + L"\u0416.txt", "file"));
    ASSERT_TRUE(CreateDirectoryW((root + L"\u0416dir").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(root + L"\u0416dir\\\u0416\u0416", "nested"));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((tree() + "*.txt").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    ASSERT_EQ(std::string(found.cFileName), "?.txt");

    EXPECT_NE(RemoveDirectoryTree(tree().c_str(), "*.*", BOTH_FLAGS), 0);

    EXPECT_FALSE(Exists(tree()));
}

// A long name whose entry path passes what the 8-bit calls take, beside a file named by exactly
// the cut of that path: the long one goes, and a removal that cut paths would have taken the
// innocent neighbour instead.
TEST_F(TreeRemovalTest, FileWithALongPathGoesAndItsCutNamesNothing) {
    size_t room = LONGEST_PATH - tree().size();
    std::string cut(room, 'L');
    std::string longName = cut + std::string(20, 'L') + ".dat";
    MakeTree({{"short.dat"}, {cut}, {longName}});

    EXPECT_EQ(RemoveDirectoryTree(tree().c_str(), "*.dat", BOTH_FLAGS), 0);

    EXPECT_EQ(ListTree(tree()), (std::vector<std::string>{cut}));
}

// A subdirectory whose own path passes what the 8-bit calls take is walked and removed all the
// same.
TEST_F(TreeRemovalTest, SubdirectoryWithALongPathIsRemoved) {
    std::string deep(LONGEST_PATH - tree().size(), 'D');
    MakeTree({{"short.txt"}, {deep + "\\"}, {deep + "\\inner.txt"}});

    EXPECT_NE(RemoveDirectoryTree(tree().c_str(), nullptr, BOTH_FLAGS), 0);

    EXPECT_FALSE(Exists(tree()));
}

// ---- Wide and deep trees ----

// Each level holds `siblings` subdirectories "s-N" of one file "f" each and, but for the last, the
// next level "d": wider than one listing call takes at once, or nested further than the listings
// of every level fit side by side in the removal's buffer. The file "f" of sibling `name` of every
// level from `fromLevel` to `toLevel` is kept open without sharing, so that it stays with every
// directory above it.
struct HeldFiles {
    int fromLevel;
    int toLevel;
    const char* name;
};

struct WideTreeCase {
    const char* name;
    int levels;
    int siblings;
    std::vector<HeldFiles> held;
};

const WideTreeCase WIDE_TREE_CASES[] = {
    {"OneWideLevel", 1, 200, {{0, 0, "s-17"}, {0, 0, "s-100"}, {0, 0, "s-199"}}},
    {"DeepLevelsEachHoldingOne", 70, 3, {{40, 69, "s-1"}}},
    {"HeldAtTheTopAndTheBottomOfDeepLevels", 70, 3, {{0, 0, "s-0"}, {69, 69, "s-2"}}},
};

std::string LevelPath(int level) {
    std::string path;
    for (int i = 0; i < level; i++) {
        path += "d\\";
    }
    return path;
}

class WideTreeTest : public TreeRemovalTest, public ::testing::WithParamInterface<WideTreeCase> {};

TEST_P(WideTreeTest, EverythingGoesButTheHeldFilesAndTheirDirectoriesWhichAreCounted) {
    const WideTreeCase& c = GetParam();
    std::vector<Entry> entries;
    for (int level = 0; level < c.levels; level++) {
        if (level != 0) {
            entries.push_back({LevelPath(level)});
        }
        for (int sibling = 0; sibling < c.siblings; sibling++) {
            std::string name = LevelPath(level) + "s-" + std::to_string(sibling) + "\\";
            entries.push_back({name});
            entries.push_back({name + "f"});
        }
    }
    MakeTree(entries);
    std::vector<HANDLE> held;
    std::vector<std::string> left;
    for (const HeldFiles& files : c.held) {
        for (int level = files.fromLevel; level <= files.toLevel; level++) {
            std::string sibling = LevelPath(level) + files.name + "\\";
            held.push_back(CreateFileW(LongPath(tree() + sibling + "f").c_str(), GENERIC_READ, 0,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << sibling;
            for (int above = 1; above <= level; above++) {
                left.push_back(LevelPath(above));
            }
            left.push_back(sibling);
            left.push_back(sibling + "f");
        }
    }
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());

    HANDLE directory = HoldDirectory(Wide(tree()).c_str(), nullptr);
    ASSERT_NE(directory, INVALID_HANDLE_VALUE);
    u32 counted = 0;
    EXPECT_EQ(RemoveHeldTree(directory, "*.*", BOTH_FLAGS, &counted), 0);
    CloseHandle(directory);

    EXPECT_EQ(ListTree(tree()), left);
    EXPECT_EQ(counted, left.size());
    for (HANDLE file : held) {
        CloseHandle(file);
    }
    EXPECT_NE(RemoveDirectoryTree(tree().c_str(), "*.*", BOTH_FLAGS), 0);
    EXPECT_FALSE(Exists(tree()));
}

INSTANTIATE_TEST_SUITE_P(Trees, WideTreeTest, ::testing::ValuesIn(WIDE_TREE_CASES),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- The deepest trees ----

// The walk takes one call per level on the launcher's stack, and one-character names nest in the
// long path form up to about HANDLE_PATH_LIMIT / 2 levels deep. Wine cannot make a tree that deep
// (its paths end at the host's limit of a few thousand bytes), so the stack that a level takes is
// measured on two trees it can make, and the deepest tree worked out from that.
const size_t PAINTED_BYTES = 1024 * 1024;
const unsigned char PAINT = 0xA5;
// What the run holds on the stack above the walk, and the system below its deepest call.
const size_t STACK_ROOM = 64 * 1024;

// Paints the stack below the caller's frame and gives its lowest painted address: the next call
// the caller makes reuses that stack, and what paint it leaves shows how deep it went. The paint
// goes on from the top down, so that each page below is first met in order.
__attribute__((noinline)) uintptr_t PaintStack() {
    auto* area = static_cast<volatile unsigned char*>(__builtin_alloca(PAINTED_BYTES));
    for (size_t i = PAINTED_BYTES; i-- > 0;) {
        area[i] = PAINT;
    }
    return reinterpret_cast<uintptr_t>(area);
}

size_t StackUsedSincePainted(uintptr_t lowest) {
    auto* area = reinterpret_cast<const volatile unsigned char*>(lowest);
    size_t untouched = 0;
    while (untouched < PAINTED_BYTES && area[untouched] == PAINT) {
        untouched++;
    }
    return PAINTED_BYTES - untouched;
}

class DeepTreeTest : public TreeRemovalTest {
  protected:
    // The stack the whole removal of a chain of `levels` directories "d" took.
    size_t StackToRemoveChain(int levels) {
        std::string path = tree();
        EXPECT_TRUE(MakeDirectory(path));
        for (int level = 0; level < levels; level++) {
            path += "d\\";
            EXPECT_TRUE(MakeDirectory(path)) << "level " << level;
        }
        HANDLE directory = HoldDirectory(Wide(tree()).c_str(), nullptr);
        EXPECT_NE(directory, INVALID_HANDLE_VALUE);
        u32 left = 0;
        uintptr_t painted = PaintStack();
        int removed = RemoveHeldTree(directory, "*.*", BOTH_FLAGS, &left);
        size_t used = StackUsedSincePainted(painted);
        CloseHandle(directory);
        EXPECT_NE(removed, 0);
        EXPECT_EQ(left, 0u);
        EXPECT_FALSE(Exists(tree()));
        return used;
    }
};

TEST_F(DeepTreeTest, TheDeepestTreeTheLongPathFormTakesIsWalkedWithinTheLauncherStack) {
    const int shallow = 30;
    const int deep = 300;
    size_t shallowUsed = StackToRemoveChain(shallow);
    size_t deepUsed = StackToRemoveChain(deep);
    ASSERT_GT(deepUsed, shallowUsed);
    ASSERT_LT(deepUsed, PAINTED_BYTES) << "the walk went past the painted stack";
    double perLevel = double(deepUsed - shallowUsed) / (deep - shallow);
    double deepest = shallowUsed + perLevel * (HANDLE_PATH_LIMIT / 2 - shallow);
    EXPECT_LE(deepest + STACK_ROOM, double(LAUNCHER_STACK_RESERVE))
        << perLevel << " bytes of stack a level";
}

} // namespace
