// One configured TCP command server as an installation order: Install makes
// its listening handlee and adds it to the handler ("server"). It owns the
// data protocol factory, which the installed handlee borrows, so it must
// outlive that handlee.
#ifndef CV2APP_HANDLERS_TTCPSERVERCONFIGURATION_H
#define CV2APP_HANDLERS_TTCPSERVERCONFIGURATION_H

#include <memory>

#include "configuration/IHandleeConfiguration.h"
#include "configuration/TTcpServerSettings.h"
#include "configuration/TCommandSetLimits.h"
#include "handlers/TConnectionPolicy.h"

class IDataProtocolFactory;

class TTcpServerConfiguration : public IHandleeConfiguration {
public:
    TTcpServerConfiguration();
    TTcpServerConfiguration(const TTcpServerSettings &settings, const TCommandSetLimits &limits);
    ~TTcpServerConfiguration() override;
    TTcpServerConfiguration(const TTcpServerConfiguration &) = delete;
    TTcpServerConfiguration &operator=(const TTcpServerConfiguration &) = delete;

    TTcpServerSettings &GetSettings() { return Settings; }
    // Takes ownership; null leaves the server without a protocol.
    void SetProtocolFactory(IDataProtocolFactory *factory);
    // The data files storage may hold open: the server leaves their
    // descriptors free.
    void SetStorageDescriptors(unsigned count) { StorageDescriptors = count; }

    // False, logged, when the socket cannot listen or there is no protocol.
    bool Install(IHandler *handler) override;

    // Who may connect, how many at once, how long and large a request may
    // be; allowed names are resolved to their IPv4 addresses now.
    TConnectionPolicy MakePolicy() const;

private:
    TTcpServerSettings Settings;
    TCommandSetLimits Limits;
    unsigned StorageDescriptors = 0;
    std::unique_ptr<IDataProtocolFactory> Factory;
};

#endif
