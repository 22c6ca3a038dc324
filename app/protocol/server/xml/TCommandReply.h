// The envelope lines every command writes around its result, and the
// refusal block of the rights check (one space less at every level, no
// error id). Inserted names and messages are escaped for XML.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TCOMMANDREPLY_H
#define CV2APP_PROTOCOL_SERVER_XML_TCOMMANDREPLY_H

#include <string>

class TCommandReply {
public:
    // "  <command type='...'>\n    <result>\n"
    static std::string Head(const std::string &type);
    // "    </result>\n  </command>\n"
    static std::string Tail();
    // A failure line with the given indentation, message escaped.
    static std::string Failure(int spaces, const std::string &message);
    // "      <failure id='n'>text</failure>\n"
    static std::string NumberedFailure(int code, const std::string &text);
    static std::string Refusal(const std::string &type, const std::string &message);
    // A whole command element: "<success/>" or the failure message, at the
    // given indentation.
    static std::string Outcome(const std::string &type, bool success, int spaces, const std::string &message);
    // A whole command element that failed with a message (6 spaces).
    static std::string FailedCommand(const std::string &type, const std::string &message);
};

#endif
