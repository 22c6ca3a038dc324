// The question every command asks before it runs: may the user of the
// command set run this command on this capability? A trusted user (the
// owner of a stored run) is checked on its rights alone, anyone else with
// the secret. A refusal writes the refusal block when asked to. Failed
// secrets count against guessing (TLoginThrottle): the reply of one of
// many is delayed.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TRIGHTSCHECK_H
#define CV2APP_PROTOCOL_SERVER_XML_TRIGHTSCHECK_H

#include <string>

class IExecutionContext;
class ISecurityDatabase;

class TRightsCheck {
public:
    // The secret of the context's user, checked and counted; a database of
    // null authenticates nobody.
    static bool Authenticate(ISecurityDatabase *database, IExecutionContext *context);
    // What a refused user is told.
    static std::string RefusalText(const char *user);
    static bool Authorize(ISecurityDatabase *database, IExecutionContext *context, int command, int capability,
                          bool writeFailure);
    // For commands that can rewrite the recorder: a right is a grant only
    // under the policy "Allow/Deny" (under "Deny/Allow" the rows are
    // refusals), and "anonymous" never holds one. Asked after Authorize.
    static bool ExplicitGrant(ISecurityDatabase *database, IExecutionContext *context);
    // The refusal block for the user of the command set, for a command that
    // refuses on a stricter rule of its own after the check passed.
    static void WriteRefusal(IExecutionContext *context, int command);
};

#endif
