// The work directory's security under Wine, whose processes run elevated by default: the mandatory
// label in the descriptor, and a directory made with it.
#include "platform/private_security.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace {

bool RunsElevated() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation = {};
    DWORD length = 0;
    BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length);
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

// The label entries of the descriptor's SACL; none when it has no SACL.
std::vector<const SYSTEM_MANDATORY_LABEL_ACE*> Labels(PSECURITY_DESCRIPTOR descriptor) {
    std::vector<const SYSTEM_MANDATORY_LABEL_ACE*> labels;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL sacl = nullptr;
    if (!GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted) || !present || !sacl) {
        return labels;
    }
    for (DWORD i = 0; i < sacl->AceCount; i++) {
        void* ace = nullptr;
        if (GetAce(sacl, i, &ace) &&
            ((ACE_HEADER*)ace)->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE) {
            labels.push_back((const SYSTEM_MANDATORY_LABEL_ACE*)ace);
        }
    }
    return labels;
}

void ExpectHighNoWriteUpForEverythingInside(
    const std::vector<const SYSTEM_MANDATORY_LABEL_ACE*>& labels) {
    ASSERT_EQ(labels.size(), 1u);
    const SYSTEM_MANDATORY_LABEL_ACE* label = labels[0];
    EXPECT_EQ(label->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(label->Mask, (DWORD)SYSTEM_MANDATORY_LABEL_NO_WRITE_UP);
    BYTE high[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof high;
    ASSERT_TRUE(CreateWellKnownSid(WinHighLabelSid, nullptr, high, &size));
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&label->SidStart), high));
}

TEST(PrivateSecurity, ElevatedProcessLabelsHighIntegrityWithNoWriteUp) {
    SECURITY_ATTRIBUTES attributes;
    ASSERT_EQ(MakePrivateSecurity(&attributes), 1);
    ASSERT_TRUE(RunsElevated()) << "Wine's processes were expected to run elevated";

    ExpectHighNoWriteUpForEverythingInside(Labels(attributes.lpSecurityDescriptor));
}

// Wine keeps no label on files to read back; what can be seen is that the system takes the
// labelled descriptor for a new directory, which the work directory depends on.
TEST(PrivateSecurity, DirectoryCanBeMadeWithTheLabelledDescriptor) {
    ScratchDirectory scratch(ModuleDirectory() + "scratch-private-security\\");
    std::string directory = scratch.path() + "work";
    SECURITY_ATTRIBUTES attributes;
    ASSERT_EQ(MakePrivateSecurity(&attributes), 1);
    ASSERT_EQ(Labels(attributes.lpSecurityDescriptor).size(), 1u);

    EXPECT_TRUE(CreateDirectoryA(directory.c_str(), &attributes)) << GetLastError();
    EXPECT_TRUE(WriteWholeFile(directory + "\\inside.txt", "inside"));
}

} // namespace
