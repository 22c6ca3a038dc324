// What the registry builds out of the layers above it (handlees, protocols).
// The program hands its factory in before Load; without one, those services
// are not built (tests that only read values need none).
#ifndef CV2APP_CONFIGURATION_ISERVICEFACTORY_H
#define CV2APP_CONFIGURATION_ISERVICEFACTORY_H

#include <string>

class IDataProtocolFactory;
class IHandleeConfiguration;
class IMeasurement;
class IMeasurementDatabase;
class TCommandSetLimits;
class TDiskLimitSettings;
class TTcpServerSettings;

class IServiceFactory {
public:
    virtual ~IServiceFactory() = default;
    // The factory of the "xml" data protocol; owned by the caller.
    virtual IDataProtocolFactory *CreateXmlDataProtocolFactory() = 0;
    // One TCP command server's installation order. It takes the protocol
    // factory (null: the server has no protocol and is not installed).
    virtual IHandleeConfiguration *CreateTcpServerConfiguration(const TTcpServerSettings &settings,
                                                                const TCommandSetLimits &limits,
                                                                IDataProtocolFactory *factory) = 0;
    // The disk limit monitor's installation order over the path to watch
    // (the data directory when none is configured); null: no monitor.
    virtual IHandleeConfiguration *CreateDiskLimitMonitorConfiguration(const TDiskLimitSettings &settings,
                                                                       const std::string &path)
    {
        (void)settings;
        (void)path;
        return nullptr;
    }
    // The measurement manager over the measurement-settings database; the
    // registry owns it. Null: no manager.
    virtual IMeasurement *CreateMeasurement(IMeasurementDatabase *database)
    {
        (void)database;
        return nullptr;
    }
    // Hands the stored-event limit (0: none) to the trigger event readers.
    virtual void SetMaxEvents(unsigned limit) { (void)limit; }
};

#endif
