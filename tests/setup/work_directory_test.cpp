// The work directory: where it is made, what it is named, who may write into it, and that a name
// already taken by a directory or link is never used.
#include "platform/private_security.h"
#include "setup/work_directory.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <sddl.h>
#include <string>
#include <vector>

namespace {

// Points the process's temporary path at dir for one test.
void UseTempDirectory(const std::string& dir) {
    SetEnvironmentVariableA("TMP", dir.c_str());
    SetEnvironmentVariableA("TEMP", dir.c_str());
}

PACL Dacl(PSECURITY_DESCRIPTOR descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present) {
        return nullptr;
    }
    return acl;
}

SECURITY_DESCRIPTOR_CONTROL ReadControl(const std::string& path) {
    alignas(8) static char buffer[4096];
    DWORD needed = 0;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer,
                          &needed) ||
        !GetSecurityDescriptorControl(buffer, &control, &revision)) {
        return 0;
    }
    return control;
}

bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(WorkDirectory, IsAFreshDirectoryUnderTheTemporaryPathNamedWithThePrefix) {
    std::string temp = FreshDirectory(Scratch(), "work-temp");
    UseTempDirectory(temp);
    wchar_t first[WORK_DIRECTORY_SIZE];
    wchar_t second[WORK_DIRECTORY_SIZE];
    CreateWorkDirectory(first);
    CreateWorkDirectory(second);

    std::string path = Narrow(first);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '\\');
    ASSERT_EQ(path.rfind(temp, 0), 0u) << path << " is not under " << temp;
    std::string name = path.substr(temp.size(), path.size() - temp.size() - 1);
    EXPECT_EQ(name.rfind("~ST", 0), 0u) << name;
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_TRUE(IsDirectory(path));
    EXPECT_NE(path, Narrow(second));
    // Only the two directories are left: the unique-name files were turned into them.
    EXPECT_EQ(ListDirectory(temp).size(), 2u);
    RemoveTree(temp);
}

TEST(WorkDirectory, IsEmptyWhenTheTemporaryPathDoesNotExist) {
    std::string missing = Scratch() + "no-such-temp\\";
    RemoveTree(missing);
    UseTempDirectory(missing);
    wchar_t path[WORK_DIRECTORY_SIZE];
    CreateWorkDirectory(path);
    EXPECT_STREQ(path, L"");
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WorkDirectory, ReplacesTheUniqueFileWithADirectory) {
    std::string dir = FreshDirectory(Scratch(), "replace-file");
    std::string name = dir + "~ST1234.tmp";
    WriteWholeFile(name, "");
    EXPECT_EQ(ReplaceFileWithDirectory(Wide(name).c_str()), 1);
    EXPECT_TRUE(IsDirectory(name));
    RemoveTree(dir);
}

// Something planted under the name between the delete and the create must not be adopted.
TEST(WorkDirectory, RefusesANameUnderWhichADirectoryAlreadyExists) {
    std::string dir = FreshDirectory(Scratch(), "replace-taken");
    std::string name = dir + "~ST5678.tmp";
    CreateDirectoryA(name.c_str(), nullptr);
    WriteWholeFile(name + "\\planted.dll", "planted");
    EXPECT_EQ(ReplaceFileWithDirectory(Wide(name).c_str()), 0);
    EXPECT_EQ(ListDirectory(name), std::vector<std::string>{"planted.dll"});
    RemoveTree(dir);
}

TEST(WorkDirectory, RefusesANameUnderWhichALinkAlreadyExists) {
    // Made by the test fixture from the Linux side: a symbolic link to a directory elsewhere,
    // which Wine shows as a directory reparse point, as a junction would be on Windows.
    std::string link = TestDirectoryFromEnvironment("SETUP_TEST_LINKS") + "taken-by-link";
    ASSERT_NE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(ReplaceFileWithDirectory(Wide(link).c_str()), 0);
    EXPECT_NE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// A SID as text, for comparing and for the failure message.
std::string SidText(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) {
        return "(not a SID)";
    }
    std::string result = text;
    LocalFree(text);
    return result;
}

std::string WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    return CreateWellKnownSid(type, nullptr, sid, &size) ? SidText(sid) : "(none)";
}

std::string OwnUserSid() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return "(no token)";
    }
    alignas(8) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    BOOL ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
    CloseHandle(token);
    return ok ? SidText(((TOKEN_USER*)buffer)->User.Sid) : "(no user)";
}

// The descriptor the launcher hands to CreateDirectoryW: protected, three full-control entries,
// for this user, the system and the administrators, that pass on to what is created inside.
TEST(WorkDirectory, SecurityGrantsOnlyTheUserSystemAndAdministrators) {
    SECURITY_ATTRIBUTES attributes;
    ASSERT_EQ(MakePrivateSecurity(&attributes), 1);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(attributes.lpSecurityDescriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    PACL acl = Dacl(attributes.lpSecurityDescriptor);
    ASSERT_NE(acl, nullptr);
    std::vector<std::string> granted;
    for (DWORD i = 0; i < acl->AceCount; i++) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(acl, i, (void**)&ace));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(ace->Mask, (DWORD)FILE_ALL_ACCESS);
        granted.push_back(SidText(&ace->SidStart));
    }
    std::vector<std::string> expected = {OwnUserSid(), WellKnownSid(WinLocalSystemSid),
                                         WellKnownSid(WinBuiltinAdministratorsSid)};
    std::sort(granted.begin(), granted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(granted, expected);
}

// Read back from the file system, where it keeps what it was given: a directory created here with
// the same descriptor shows whether it does.
TEST(WorkDirectory, CarriesAProtectedAclWhereTheFileSystemKeepsOne) {
    std::string temp = FreshDirectory(Scratch(), "work-acl");
    SECURITY_ATTRIBUTES attributes;
    ASSERT_EQ(MakePrivateSecurity(&attributes), 1);
    std::string probe = temp + "probe";
    ASSERT_TRUE(CreateDirectoryA(probe.c_str(), &attributes));
    if ((ReadControl(probe) & SE_DACL_PROTECTED) == 0) {
        GTEST_SKIP() << "this file system does not keep the access control list it is given";
    }

    UseTempDirectory(temp);
    wchar_t path[WORK_DIRECTORY_SIZE];
    CreateWorkDirectory(path);
    ASSERT_STRNE(path, L"");
    EXPECT_NE(ReadControl(Narrow(path)) & SE_DACL_PROTECTED, 0);
    RemoveTree(temp);
}

} // namespace
