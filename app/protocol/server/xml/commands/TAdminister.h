// administer: runs named service actions through the shell. Which actions
// exist and the command behind each come only from "administer.xml" in the
// working directory, read anew every time; the request names actions, adds
// parameters (shell text, by design) and may ask for the background where
// the file leaves that open. Runs only for a logged-in user with a secret
// and an explicit grant, never for "anonymous". The shell gets the
// requester's address in CV2APP_PEER.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADMINISTER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADMINISTER_H

#include <string>
#include <vector>

#include "protocol/client/devices/TAdministerAction.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TAdminister : public ABaseFunctionHashCommand<TAdminister> {
public:
    static const int CommandId = 47;
    static constexpr const char *LoggerName = "cv2app.protocol.server.xml.commands.administer";
    static constexpr const char *ActionsFile = "administer.xml";
    enum { FileMissing = 33, FileMalformed = 34, ShellFailed = 35, RunFailed = 36, NoSuchAction = 37 };
    // A foreground response longer than this is cut, with a note.
    static const std::size_t MaxResponseBytes = 1024 * 1024;

    TAdminister();
    ~TAdminister() override;

    bool Execute(IExecutionContext *context) override;

    // Fills the empty table from the file; on failure sets 33 or 34.
    static bool LoadActionTable(const std::string &file, std::vector<TAdministerAction> &table, int &code);
    // The whole content; empty when the file cannot be opened.
    static void ReadWholeFile(const std::string &file, std::string &text);

    void StartAction(const char *, int);
    void SetBackground(const char *text, int length);
    void SetName(const char *text, int length);
    void StartParameter(const char *, int);
    void SetParameter(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TAdministerAction &Current();
    // One definition for one requested action; the outcome goes into the
    // request. False when the line could not run (35, 36).
    bool RunAction(TAdministerAction &request, const TAdministerAction &definition);
    void RemoveRunFiles();

    int ActionIndex = -1;
    int ParameterIndex = -1;
    std::vector<TAdministerAction> Requested;
    std::string Peer;
    // Output files of this command's foreground runs, removed after the reply.
    std::vector<std::string> RunFiles;
};

template <>
const TFunctionHashTable<TAdminister>::TEntry TFunctionHashTable<TAdminister>::Table[];

#endif
