/*
 * Prints a time window; the default one gives "[2147483647.999999999, 0.0]".
 */
#include "protocol/client/TTimeWindowData.h"

std::ostream &operator<<(std::ostream &out, const TTimeWindowData &window)
{
    return out << '[' << window.Begin << ", " << window.End << ']';
}
