#pragma once
// What the test installer does to the clean-up that follows it: children that hold payload files
// past its end (one of them letting go a file at a time), and that swap the work directory, a
// subdirectory of it or the temporary path for links to a decoy while the clean-up runs; a tree
// deeper than the 8-bit calls can name; and a tree of thousands of subdirectories.
//
// Environment: SETUP_TEST_CHILD_DIR, where the children run from; SETUP_TEST_DECOY, the decoy
// directory the links lead to; SETUP_TEST_DECOY_PARENT and SETUP_TEST_TEMP_LINK for retarget-temp.
#include <string>

// A variable of the environment, empty when it is not set.
std::string Env(const char* name);

// The Unix path that Wine shows as drive Z:.
std::string UnixPath(std::string path);

// The Unix path in single quotes for a shell script, without a trailing slash.
std::string QuotedUnixPath(const std::string& path);

// Runs a Unix shell script (Wine starts Unix programs like its own) and waits, up to a minute, for
// its effect: until path exists, or with appears false, until it no longer does; runs nothing
// where that holds already. The handle of a Unix process tells nothing about its end.
void RunUnixShell(const std::string& script, const std::string& path, bool appears = true);

// Starts the program file with the arguments, without waiting for it.
typedef void (*StartFunction)(const char* program, const std::string& arguments);

// let-go-slowly: this many files "held-N.dat" in the work directory, held without delete sharing
// by a child from before the installer ends; once the clean-up has deleted Install.exe, the child
// lets go of one every LET_GO_INTERVAL_MS, from a current directory outside the work directory.
// Far more of them, for far longer, than the clean-up's ten fruitless passes.
constexpr int SLOWLY_HELD_FILES = 24;
constexpr unsigned long LET_GO_INTERVAL_MS = 800;

// stay-in=SECONDS: a child started in the work directory stays there, holding nothing else, for
// that long.
// wide-tree: this many subdirectories "wide-N" of one file each in the work directory, and a third
// as many "nest\\n-N\\inner" of one file each.
constexpr int WIDE_TREE_DIRECTORIES = 3000;

// Runs the action when it is one of these (hold-shared=SECONDS, stay-in=SECONDS, let-go-slowly,
// deep-tree, wide-tree, swap-work, swap-sub, retarget-temp), starting a child through start where
// it needs one, from a copy of this program in the directory SETUP_TEST_CHILD_DIR; false otherwise.
bool StartHostileAction(const std::string& action, StartFunction start);

// Whether the program was started as one of those children, and their body.
bool IsHostileChild(const std::string& firstArgument);
int RunHostileChild(int argc, char** argv);
