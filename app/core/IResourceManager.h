// The application's live counts, for the get_status reply and the
// measurement start's time check.
#ifndef CV2APP_CORE_IRESOURCEMANAGER_H
#define CV2APP_CORE_IRESOURCEMANAGER_H

#include <ostream>

class IResourceManager {
public:
    virtual ~IResourceManager() = default;
    // Every status fragment, in a fixed order; each is consistent in itself.
    virtual bool WriteStatus(std::ostream &out) = 0;
    virtual int GetGpsStatus() = 0;
};

#endif
