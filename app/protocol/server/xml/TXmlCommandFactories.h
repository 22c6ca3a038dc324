// The factories of the XML commands by command id, and their installation
// into the registry's command table (done once, by the first protocol).
#ifndef CV2APP_PROTOCOL_SERVER_XML_TXMLCOMMANDFACTORIES_H
#define CV2APP_PROTOCOL_SERVER_XML_TXMLCOMMANDFACTORIES_H

#include "TCommand.h"

class TXmlCommandFactories {
public:
    // Ended by a row with a null factory.
    static const TCommand::TFactoryRow Rows[];
    static void InstallInRegistry();
};

#endif
