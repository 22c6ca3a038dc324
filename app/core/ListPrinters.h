// Lists of numbers as the debug texts and the XML data replies print them:
// every value in the stream's current format followed by one blank, the
// last one included (the PC reads this form); and lists as log lines name
// them.
#ifndef CV2APP_CORE_LISTPRINTERS_H
#define CV2APP_CORE_LISTPRINTERS_H

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

std::ostream &operator<<(std::ostream &out, const std::vector<int> &values);
std::ostream &operator<<(std::ostream &out, const std::vector<double> &values);

// The values as a log line names them: "5, 6, 7".
template <class T>
std::string Listed(const std::vector<T> &values, const char *separator = ", ")
{
    std::ostringstream text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text << (i > 0 ? separator : "") << values[i];
    return text.str();
}

#endif
