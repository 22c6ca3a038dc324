// Collects a reply in the caller's string (command sets the application
// runs for itself). The string must outlive the response.
#ifndef CV2APP_CORE_TSTRINGRESPONSE_H
#define CV2APP_CORE_TSTRINGRESPONSE_H

#include "core/IResponse.h"

class TStringResponse : public IResponse {
public:
    explicit TStringResponse(std::string *target);

    bool Write(const std::string &text) override;
    bool WriteTo(std::ostream &out) override;

private:
    std::string *Target;
};

#endif
