/*
 * Builds the shell command line of an action and prints actions for the log. GetCommandLine
 * replaces what the string held, whereas the output operators append to their stream.
 */
#include "protocol/client/devices/TAdministerAction.h"

void TAdministerAction::GetCommandLine(std::string &line) const
{
    line = Command;
    for (const std::string &parameter : Parameters)
        line += " " + parameter;
    // The order matters to the shell: 2>&1 after the file sends errors there too, and the
    // ampersand must come last. "df" with "-h" and "out.txt" gives "df -h > out.txt 2>&1  &" in
    // the background.
    if (!OutputFile.empty())
        line += " > " + OutputFile + " 2>&1 ";
    if (Background == BackgroundYes)
        line += " &";
}

const char *TAdministerAction::BackgroundWord(int32_t background)
{
    switch (background) {
    case BackgroundYes: return "yes";
    case BackgroundNo: return "no";
    case BackgroundUser: return "user";
    default: return "unknown";
    }
}

std::ostream &operator<<(std::ostream &out, const TAdministerAction &action)
{
    out << "(name: " << action.Name << ", file: " << action.OutputFile << ", command{bg="
        << TAdministerAction::BackgroundWord(action.Background) << "}: " << action.Command << "[";
    for (const std::string &parameter : action.Parameters)
        out << parameter << " ";
    return out << "])";
}

std::ostream &operator<<(std::ostream &out, const std::vector<TAdministerAction> &actions)
{
    for (const TAdministerAction &action : actions)
        out << action << " ";
    return out;
}
