// Message ids of the transient channels' captions: a channel key ("UL1",
// "Ump", "UL1_1" ...) to the integer id of its language text
// (1000 * x.yyy + 1000).
#pragma once

// Keys compared whole and case-sensitively; an unknown key (currents among
// them) gives the general id 1499.
int transient_beschriftungen(const char *key);
