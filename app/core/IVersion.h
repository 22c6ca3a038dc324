// The application's build version text.
#ifndef CV2APP_CORE_IVERSION_H
#define CV2APP_CORE_IVERSION_H

class IVersion {
public:
    virtual ~IVersion() = default;
    virtual const char *GetVersion() = 0;
};

#endif
