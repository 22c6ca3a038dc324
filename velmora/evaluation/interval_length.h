// The recording interval of a file type, from the opened definition.
#pragma once

// Seconds per record of the file-type kind (TD 1, TL 2, TSH 3, TVS 5, MW 6,
// RND 9, M4 11); 0 for kinds without a fixed interval.
float GetIntervalLength(int fileTypeKind);
