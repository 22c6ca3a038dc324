/*
 * Moves a process started as root to a configured user while keeping two capabilities. The
 * constructor looks the user up once and stores the ids; DropPrivileges later judges those stored
 * ids, so a failed lookup is reported at construction but refuses the drop only there. The
 * identity changes first and the capabilities are set afterwards, and a false result can leave the
 * process partly changed.
 */
#include "core/TLinuxPrivilege.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/TLog.h"
#include "core/TLoggerNames.h"

TLinuxPrivilege::TLinuxPrivilege(const char *userName) : UserName(userName)
{
    LookupUser();
}

void TLinuxPrivilege::Report(bool warning, const std::string &text)
{
    std::cerr << "PRIVILEGE: " << text << std::endl;
    TLog::To(TLoggerNames::LinuxPrivilege, warning ? TLog::WARN : TLog::ERROR,
             [&](std::ostream &out) { out << text; });
}

void TLinuxPrivilege::LookupUser()
{
    CurrentUserId = getuid();
    std::vector<char> buffer(BufferSize);
    struct passwd entry;
    struct passwd *found = nullptr;
    // getpwnam_r returns its error number instead of relying on errno, and an unknown user is no
    // error: it returns 0 with found left null. Either way the target ids stay 0.
    int error = getpwnam_r(UserName.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error != 0) {
        Report(false, std::string("Failed to retrieve data, reason: ") + std::strerror(error));
        return;
    }
    if (found == nullptr) {
        Report(false, "Unable to get user and group id for user: " + UserName);
        return;
    }
    TargetUserId = entry.pw_uid;
    TargetGroupId = entry.pw_gid;
    if (TargetUserId == 0)
        Report(false, "Specifying a root user defeats the purpose of privilege drop...");
    else if (TargetUserId != CurrentUserId && CurrentUserId != 0)
        Report(false, "Run cv2app as root or suid target user");
}

bool TLinuxPrivilege::DropPrivileges()
{
    // Started as uid 1000 with target 1000 this succeeds and leaves the capabilities untouched;
    // with target 1001 it fails.
    if (CurrentUserId != 0) {
        if (TargetUserId != 0 && TargetUserId == CurrentUserId) {
            // Started by hand or by a test as the configured user already.
            Report(true, "Already running as user " + UserName + ", no privileges to drop");
            return true;
        }
        Report(false, "You are trying to run cv2app as non-root user. Run cv2app as root.");
        return false;
    }
    // A failed lookup leaves both ids at 0 and ends here.
    if (TargetUserId == 0 && TargetGroupId == 0) {
        Report(false, "User and Group ID do not exist");
        return false;
    }
    if (TargetUserId == 0) {
        Report(false, "Specifying a root user defeats the purpose of privilege drop...");
        return false;
    }
    if (!ChangeIdentity(TargetUserId, TargetGroupId))
        return false;
    return SetCapabilities();
}

// The groups are changed before the user, while the process may still do so.
bool TLinuxPrivilege::ChangeIdentity(uid_t userId, gid_t groupId)
{
    // Leaving uid 0 normally clears the permitted capabilities. This flag keeps them, but the
    // effective ones are still cleared, so SetCapabilities has to raise them again.
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) == -1) {
        Report(false, "Unable to setup keep caps feature");
        return false;
    }
    // Root's supplementary groups would otherwise survive the drop.
    if (initgroups(UserName.c_str(), groupId) == -1) {
        Report(false, "Unable to set supplementary groups of user " + UserName + ": " + std::strerror(errno));
        return false;
    }
    if (setgid(groupId) == -1) {
        Report(false, "Unable to change group id to " + std::to_string(groupId) + ": " + std::strerror(errno));
        return false;
    }
    // Called with root's privilege, setuid replaces the real, effective and saved ids together, so
    // the process cannot switch back to root.
    if (setuid(userId) == -1) {
        Report(false, "Unable to change user id to " + std::to_string(userId));
        return false;
    }
    return true;
}

bool TLinuxPrivilege::SetCapabilities()
{
    cap_t capabilities = cap_init();
    if (capabilities == nullptr) {
        Report(false, "Unable to initialize capability container");
        return false;
    }
    bool result = true;
    const cap_value_t kept[] = {CAP_SYS_TIME, CAP_DAC_OVERRIDE};
    // The set starts empty and replaces the process's whole set, so every capability not in kept
    // is given up.
    if (cap_clear(capabilities) == -1) {
        Report(false, "Unable to clear container");
        result = false;
    } else if (cap_set_flag(capabilities, CAP_PERMITTED, 2, kept, CAP_SET) == -1 ||
               cap_set_flag(capabilities, CAP_EFFECTIVE, 2, kept, CAP_SET) == -1) {
        Report(false, std::string("Unable to set system time capability flag: ") + std::strerror(errno));
        result = false;
    } else if (cap_set_proc(capabilities) == -1) {
        Report(false, "Unable to set system time capability to process");
        result = false;
    }
    // Reached on success and failure alike; a failed free is reported but does not change the
    // result.
    if (cap_free(capabilities) != 0)
        Report(false, "Unable to free container");
    return result;
}
