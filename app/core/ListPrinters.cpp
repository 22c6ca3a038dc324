/*
 * Both printers write straight to the caller's stream and return it; an empty list adds nothing.
 */
#include "core/ListPrinters.h"

std::ostream &operator<<(std::ostream &out, const std::vector<int> &values)
{
    for (int value : values)
        out << value << ' ';
    return out;
}

std::ostream &operator<<(std::ostream &out, const std::vector<double> &values)
{
    for (double value : values)
        out << value << ' ';
    return out;
}
