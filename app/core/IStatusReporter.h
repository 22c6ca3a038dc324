// Prints one status record as an XML fragment of the get_status reply.
#ifndef CV2APP_CORE_ISTATUSREPORTER_H
#define CV2APP_CORE_ISTATUSREPORTER_H

#include <ostream>

class IStatusReporter {
public:
    virtual ~IStatusReporter() = default;
    virtual bool Write(std::ostream &out) = 0;
};

#endif
