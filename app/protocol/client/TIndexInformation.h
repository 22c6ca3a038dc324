// The chunking data saver's bookkeeping of its open index row.
#ifndef CV2APP_PROTOCOL_CLIENT_TINDEXINFORMATION_H
#define CV2APP_PROTOCOL_CLIENT_TINDEXINFORMATION_H

#include <cstdint>

class TIndexInformation {
public:
    int32_t Values[5] = {0, 0, 0, 0, 0};
};

#endif
