// The check of a stored definition's data before it runs. The data is a
// fragment of a command set as the PC's translator writes it: text-only
// `description` and `MeasureVersion` elements, then the `command`
// elements, then at most one text-only `original_def_file` (the
// definition file in base64, kept only to be read back). Anything else at
// the top (a `user` or `measurement` element that would change who or what
// runs, other elements, non-blank text) refuses the data.
#ifndef CV2APP_MEASUREMENT_TSTOREDDATA_H
#define CV2APP_MEASUREMENT_TSTOREDDATA_H

#include <string>

class TStoredData {
public:
    // True when the data is accepted; runnable: the data up to the
    // original_def_file element (all of it without one). reason: why not.
    static bool Split(const std::string &data, std::string &runnable, std::string &reason);
};

#endif
