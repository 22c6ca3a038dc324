// Privilege drop on Linux: the configured user's ids and groups, keeping
// CAP_SYS_TIME (setting the clock) and CAP_DAC_OVERRIDE. It runs before any
// logger exists, so every message also goes to the error stream.
#ifndef CV2APP_CORE_TLINUXPRIVILEGE_H
#define CV2APP_CORE_TLINUXPRIVILEGE_H

#include <string>

#include <sys/types.h>

#include "core/IPrivilege.h"

class TLinuxPrivilege : public IPrivilege {
public:
    explicit TLinuxPrivilege(const char *userName);

    bool DropPrivileges() override;

    uid_t GetTargetUserId() const { return TargetUserId; }
    gid_t GetTargetGroupId() const { return TargetGroupId; }

private:
    void LookupUser();
    bool ChangeIdentity(uid_t userId, gid_t groupId);
    bool SetCapabilities();
    static void Report(bool warning, const std::string &text);

    std::string UserName;
    uid_t TargetUserId = 0;
    gid_t TargetGroupId = 0;
    uid_t CurrentUserId = 0;
    int BufferSize = 1024;
};

#endif
