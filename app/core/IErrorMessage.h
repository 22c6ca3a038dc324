// Names of the failure codes the XML commands report.
#ifndef CV2APP_CORE_IERRORMESSAGE_H
#define CV2APP_CORE_IERRORMESSAGE_H

#include <string>

class IErrorMessage {
public:
    virtual ~IErrorMessage() = default;
    // False, with the text unchanged, for a code without a name.
    virtual bool GetText(unsigned code, std::string &text) = 0;
};

#endif
