// The estimated processor load, in percent, of a second-generation recorder
// running the current definition: a base load, a share for each active
// threshold of the RMS and waveform triggers, and the recordings' shares.
#pragma once

// -1 for a non-zero flag; else the floor of the estimate.
int check_cv2_cpu(int flag);
