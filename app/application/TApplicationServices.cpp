#include "application/TApplicationServices.h"

#include "handlers/TTcpServerConfiguration.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "protocol/server/xml/TXmlDataProtocolFactory.h"

IDataProtocolFactory *TApplicationServices::CreateXmlDataProtocolFactory()
{
    return new TXmlDataProtocolFactory();
}

IHandleeConfiguration *TApplicationServices::CreateTcpServerConfiguration(const TTcpServerSettings &settings,
                                                                          const TCommandSetLimits &limits,
                                                                          IDataProtocolFactory *factory)
{
    auto *configuration = new TTcpServerConfiguration(settings, limits);
    configuration->SetProtocolFactory(factory);
    return configuration;
}

void TApplicationServices::SetMaxEvents(unsigned limit)
{
    TTriggerEventReaderHandlee::SetMaxEvents(limit);
}
