// Gives up root early and keeps only what the application needs later.
#ifndef CV2APP_CORE_IPRIVILEGE_H
#define CV2APP_CORE_IPRIVILEGE_H

class IPrivilege {
public:
    virtual ~IPrivilege() = default;
    // False is an error the caller must act on: the process may be left
    // half-changed (new group, or new user without its capabilities).
    virtual bool DropPrivileges() = 0;
};

#endif
