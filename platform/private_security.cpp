#include "platform/private_security.h"

// Room for a TOKEN_USER with the largest possible SID behind it.
#define TOKEN_USER_SIZE (sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE)
// An ACL header and three allowed-access entries with the largest possible SIDs.
#define PRIVATE_ACL_SIZE (sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE))
// An ACL header and one mandatory label entry with the largest possible SID.
#define LABEL_ACL_SIZE (sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) + SECURITY_MAX_SID_SIZE)

static DWORD g_tokenUser[TOKEN_USER_SIZE / sizeof(DWORD) + 1];
static DWORD g_systemSid[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
static DWORD g_adminsSid[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
static DWORD g_acl[PRIVATE_ACL_SIZE / sizeof(DWORD) + 1];
static DWORD g_highLabelSid[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
static DWORD g_labelAcl[LABEL_ACL_SIZE / sizeof(DWORD) + 1];
static SECURITY_DESCRIPTOR g_descriptor;

static int QueryOwnToken(TOKEN_INFORMATION_CLASS kind, void* buffer, DWORD size) {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return 0;
    }
    DWORD length = 0;
    BOOL ok = GetTokenInformation(token, kind, buffer, size, &length);
    CloseHandle(token);
    return ok != 0;
}

static PSID CurrentUserSid() {
    return QueryOwnToken(TokenUser, g_tokenUser, sizeof g_tokenUser)
               ? ((TOKEN_USER*)g_tokenUser)->User.Sid
               : 0;
}

static int RunsElevated() {
    TOKEN_ELEVATION elevation = {};
    return QueryOwnToken(TokenElevation, &elevation, sizeof elevation) &&
           elevation.TokenIsElevated != 0;
}

static int MakeWellKnownSid(WELL_KNOWN_SID_TYPE type, void* sid) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    return CreateWellKnownSid(type, 0, sid, &size) != 0;
}

static int AllowFullControl(PACL acl, PSID sid) {
    return AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                 FILE_ALL_ACCESS, sid) != 0;
}

// An elevated process's directory is otherwise open to the same user's unelevated processes, which
// the access list grants as it grants the user. High integrity with no-write-up, passed on to
// everything made inside, keeps every process below high integrity from writing there.
static int LabelHighIntegrity() {
    PACL label = (PACL)g_labelAcl;
    return MakeWellKnownSid(WinHighLabelSid, g_highLabelSid) &&
           InitializeAcl(label, sizeof g_labelAcl, ACL_REVISION) &&
           AddMandatoryAce(label, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                           SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, g_highLabelSid) &&
           SetSecurityDescriptorSacl(&g_descriptor, TRUE, label, FALSE);
}

int MakePrivateSecurity(SECURITY_ATTRIBUTES* attributes) {
    PACL acl = (PACL)g_acl;
    PSID user = CurrentUserSid();
    if (user == 0 || !MakeWellKnownSid(WinLocalSystemSid, g_systemSid) ||
        !MakeWellKnownSid(WinBuiltinAdministratorsSid, g_adminsSid)) {
        return 0;
    }
    if (!InitializeAcl(acl, sizeof g_acl, ACL_REVISION) || !AllowFullControl(acl, user) ||
        !AllowFullControl(acl, g_systemSid) || !AllowFullControl(acl, g_adminsSid)) {
        return 0;
    }
    if (!InitializeSecurityDescriptor(&g_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&g_descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&g_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return 0;
    }
    // Without the label the directory is still private to the user, as it was before labels.
    if (RunsElevated()) {
        LabelHighIntegrity();
    }
    attributes->nLength = sizeof *attributes;
    attributes->lpSecurityDescriptor = &g_descriptor;
    attributes->bInheritHandle = FALSE;
    return 1;
}
