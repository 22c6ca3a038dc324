/*
 * Holds one program-wide copy of the services; registering again replaces every pointer.
 */
#include "connect_partners.h"

static ConnectPartners g_partners{};

void ConnectPartners_Register(const ConnectPartners &partners) { g_partners = partners; }
const ConnectPartners &ConnectPartners_Get(void) { return g_partners; }
