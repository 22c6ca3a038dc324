// A service of "configuration.xml" as a ready installation order: it makes
// its handlee and hands it to the handler it is given.
#ifndef CV2APP_CONFIGURATION_IHANDLEECONFIGURATION_H
#define CV2APP_CONFIGURATION_IHANDLEECONFIGURATION_H

class IHandler;

class IHandleeConfiguration {
public:
    virtual ~IHandleeConfiguration() = default;
    virtual bool Install(IHandler *handler) = 0;
};

#endif
