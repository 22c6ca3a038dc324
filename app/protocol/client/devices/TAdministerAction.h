// One action of the administration command, as the administration file on
// the recorder defines it, and the outcome of its last run.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TADMINISTERACTION_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TADMINISTERACTION_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class TAdministerAction {
public:
    enum { BackgroundYes = 0, BackgroundNo = 1, BackgroundUser = 2 };

    std::string Name;
    std::string Command;
    std::string OutputFile;
    std::vector<std::string> Parameters;
    int32_t Background = BackgroundUser;  // BackgroundUser: the request decides
    int32_t ErrorCode = 0;                // id of the error table, 0 when it ran
    int32_t ExitStatus = 0;

    // The shell command line: the command, its parameters, the redirection
    // into the output file and the ampersand of a background run.
    void GetCommandLine(std::string &line) const;
    // "yes", "no", "user", or "unknown" for any other value.
    static const char *BackgroundWord(int32_t background);
};

std::ostream &operator<<(std::ostream &out, const TAdministerAction &action);
std::ostream &operator<<(std::ostream &out, const std::vector<TAdministerAction> &actions);

#endif
