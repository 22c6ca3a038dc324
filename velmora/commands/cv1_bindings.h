// Attaches every translator of this layer to its row of the dispatcher.
#pragma once

// 0 when every word found its row; else the number of words without one.
int Cv1Commands_Bind(void);
