// The services the registry builds out of the layers above it: the TCP
// command servers and their data protocols.
#ifndef CV2APP_APPLICATION_TAPPLICATIONSERVICES_H
#define CV2APP_APPLICATION_TAPPLICATIONSERVICES_H

#include "configuration/IServiceFactory.h"

class TApplicationServices : public IServiceFactory {
public:
    IDataProtocolFactory *CreateXmlDataProtocolFactory() override;
    IHandleeConfiguration *CreateTcpServerConfiguration(const TTcpServerSettings &settings,
                                                        const TCommandSetLimits &limits,
                                                        IDataProtocolFactory *factory) override;
    IHandleeConfiguration *CreateDiskLimitMonitorConfiguration(const TDiskLimitSettings &settings,
                                                               const std::string &path) override;
    IMeasurement *CreateMeasurement(IMeasurementDatabase *database) override;
    void SetMaxEvents(unsigned limit) override;
};

#endif
