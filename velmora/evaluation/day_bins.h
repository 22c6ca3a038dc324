// How a day is cut into bins for the day profiles and the weekday bars,
// by file-type kind: TL by "TLinterval", TSH in 144, M4 by the mean interval.
#pragma once

// The recording interval of the kind in whole seconds (fraction cut off).
unsigned day_interval_seconds(int fileTypeKind);

// Bins per day of the kind, or -1. M4 intervals that cut the day into more
// than 86400 bins (or none: a missing "MeanInterval") are refused with the
// message box titled by message boxTitle and the text boxText; TL with a
// "TLinterval" outside 1 to 86400 s and other kinds are refused silently.
int day_bins(int fileTypeKind, float boxTitle, float boxText);
