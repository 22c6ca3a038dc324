#include "application/TApplicationServices.h"

#include "handlers/TTcpServerConfiguration.h"
#ifdef CV2APP_HAS_XML_PROTOCOL
#include "protocol/server/xml/TXmlDataProtocolFactory.h"
#endif

IDataProtocolFactory *TApplicationServices::CreateXmlDataProtocolFactory()
{
#ifdef CV2APP_HAS_XML_PROTOCOL
    return new TXmlDataProtocolFactory();
#else
    return nullptr;
#endif
}

IHandleeConfiguration *TApplicationServices::CreateTcpServerConfiguration(const TTcpServerSettings &settings,
                                                                          const TCommandSetLimits &limits,
                                                                          IDataProtocolFactory *factory)
{
    auto *configuration = new TTcpServerConfiguration(settings, limits);
    configuration->SetProtocolFactory(factory);
    return configuration;
}
