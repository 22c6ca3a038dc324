// Lists of numbers as the debug texts and the XML data replies print them:
// every value in the stream's current format followed by one blank, the
// last one included (the PC reads this form).
#ifndef CV2APP_CORE_LISTPRINTERS_H
#define CV2APP_CORE_LISTPRINTERS_H

#include <ostream>
#include <vector>

std::ostream &operator<<(std::ostream &out, const std::vector<int> &values);
std::ostream &operator<<(std::ostream &out, const std::vector<double> &values);

#endif
