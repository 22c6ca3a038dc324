/*
 * Makes the concrete objects behind the interfaces of IServiceFactory, so a caller that holds only
 * that interface needs none of the headers included here. The class keeps no state of its own. The
 * Create methods return pointers to the interfaces, while SetMaxEvents only passes a limit on. A
 * protocol factory, such as the XML one made here, is handed in when the TCP server configuration
 * is created.
 */
#include "application/TApplicationServices.h"

#include "configuration/TConfigurationValues.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "handlers/TDiskLimitMonitorConfiguration.h"
#include "handlers/TTcpServerConfiguration.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "measurement/TMeasurement.h"
#include "protocol/server/xml/TXmlDataProtocolFactory.h"

IDataProtocolFactory *TApplicationServices::CreateXmlDataProtocolFactory()
{
    return new TXmlDataProtocolFactory();
}

IHandleeConfiguration *TApplicationServices::CreateTcpServerConfiguration(const TTcpServerSettings &settings,
                                                                          const TCommandSetLimits &limits,
                                                                          IDataProtocolFactory *factory)
{
    // Complete on return: the protocol factory and the descriptor count are both set before the
    // caller sees it.
    auto *configuration = new TTcpServerConfiguration(settings, limits);
    configuration->SetProtocolFactory(factory);
    // Set before the servers are made: what storage keeps open, the
    // connections leave free.
    configuration->SetStorageDescriptors(static_cast<unsigned>(TDescriptor::GetMaximumOpenedFiles()));
    return configuration;
}

IMeasurement *TApplicationServices::CreateMeasurement(IMeasurementDatabase *database)
{
    return TMeasurement::NewInstance(database);
}

void TApplicationServices::SetMaxEvents(unsigned limit)
{
    // A static call, so the limit is set without a reader object at hand.
    TTriggerEventReaderHandlee::SetMaxEvents(limit);
}

IHandleeConfiguration *TApplicationServices::CreateDiskLimitMonitorConfiguration(const TDiskLimitSettings &settings,
                                                                                 const std::string &path)
{
    return new TDiskLimitMonitorConfiguration(path.c_str(), settings.FreeSpace, settings.FreeSpaceHysteresis,
                                              static_cast<int>(settings.Timeout));
}
