// Which collection and entity the events of a trigger belong to; a manual
// trigger request names exactly that.
#ifndef CV2APP_PROTOCOL_CLIENT_TCOLLECTIONENTITY_H
#define CV2APP_PROTOCOL_CLIENT_TCOLLECTIONENTITY_H

#include <cstdint>
#include <string>

class TCollectionEntity {
public:
    int32_t TriggerHandle = 0;
    std::string Collection;
    int32_t Entity = 0;
};

class TManualTriggerData : public TCollectionEntity {
};

#endif
