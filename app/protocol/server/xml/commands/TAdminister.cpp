/*
 * Turns a request for named service actions into shell runs. Execute admits the caller and keeps
 * the peer address; the path handlers build the list Requested, one entry per action element;
 * Process loads the action table and runs the definitions whose names match; WriteReply turns the
 * outcomes into XML. Each run stores its error code, exit status and output file name in the
 * request entry, where WriteReply finds them. Foreground output travels through temporary files,
 * listed in RunFiles, that must exist until the reply is written.
 */
#include "protocol/server/xml/commands/TAdminister.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/TExpatParser.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/server/xml/TCdataSection.h"
#include "protocol/server/xml/commands/TAdministerConfigurationParser.h"
#include "protocol/server/xml/commands/TShellCommand.h"

// The Start handlers move the indexes that the setters write to, so each must run before the
// setters for its element, the background attribute included.
template <>
const TFunctionHashTable<TAdminister>::TEntry TFunctionHashTable<TAdminister>::Table[] = {
    {"/command/description", &TAdminister::SetDescription},
    {"/command/actions/action^", &TAdminister::StartAction},
    {"/command/actions/action@background", &TAdminister::SetBackground},
    {"/command/actions/action/name", &TAdminister::SetName},
    {"/command/actions/action/parameter^", &TAdminister::StartParameter},
    {"/command/actions/action/parameter", &TAdminister::SetParameter},
    {nullptr, nullptr},
};

namespace {

void Log(TLog::Level level, const std::string &message)
{
    TLog::To(TAdminister::LoggerName, level, [&](std::ostream &text) { text << message; });
}

// Inside single quotes the shell takes everything literally except the quote itself, so each quote
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TAdminister::TAdminister()
{
    Log(TLog::DEBUG, "Administer command constructed");
}

// Covers commands that end without WriteReply, whose output files would stay behind; after a reply
// the list is already empty.
TAdminister::~TAdminister()
{
    RemoveRunFiles();
    Log(TLog::DEBUG, "Administer command destructed");
}

bool TAdminister::Execute(IExecutionContext *context)
{
    // The family's check first (it authenticates); then the stricter rule:
    // a real login with a secret and an explicit grant.
    if (!TRightsCheck::Authorize(SecurityDatabase, context, CommandId, 1, true))
        return false;
    const char *secret = context->GetSecret();
    if (context->IsUserTrusted() || secret == nullptr || *secret == '\0' ||
        !TRightsCheck::ExplicitGrant(SecurityDatabase, context)) {
        TRightsCheck::WriteRefusal(context, CommandId);
        return false;
    }
    // Kept in a member because Process ignores its context; RunAction passes it to the shell,
    // empty if there is no address.
    const char *peer = context->GetPeerAddress();
    Peer = peer != nullptr ? peer : "";
    return ABaseFunctionHashCommand<TAdminister>::Execute(context);
}

TAdministerAction &TAdminister::Current()
{
    if (Requested.size() <= static_cast<std::size_t>(ActionIndex))
        Requested.resize(static_cast<std::size_t>(ActionIndex) + 1);
    return Requested[static_cast<std::size_t>(ActionIndex)];
}

// Parameters are counted anew for each action. Touching the entry here gives even an action
// element without a name its own entry and answer.
void TAdminister::StartAction(const char *, int)
{
    ++ActionIndex;
    ParameterIndex = -1;
    Current().Background = TAdministerAction::BackgroundNo;
}

void TAdminister::SetBackground(const char *text, int length)
{
    Current().Background =
        std::string(text, length) == "yes" ? TAdministerAction::BackgroundYes : TAdministerAction::BackgroundNo;
}

void TAdminister::SetName(const char *text, int length)
{
    Current().Name.assign(text, length);
}

// The index moves when the element starts, so an empty parameter keeps its place: for a, nothing,
// c the text c arrives at index 2 and the second entry stays empty.
void TAdminister::StartParameter(const char *, int)
{
    ++ParameterIndex;
}

void TAdminister::SetParameter(const char *text, int length)
{
    std::vector<std::string> &parameters = Current().Parameters;
    if (parameters.size() <= static_cast<std::size_t>(ParameterIndex))
        parameters.resize(static_cast<std::size_t>(ParameterIndex) + 1);
    parameters[static_cast<std::size_t>(ParameterIndex)].assign(text, length);
}

void TAdminister::ReadWholeFile(const std::string &file, std::string &text)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    if (in)
        content << in.rdbuf();
    text = content.str();
}

bool TAdminister::LoadActionTable(const std::string &file, std::vector<TAdministerAction> &table, int &code)
{
    TAdministerConfigurationParser fields(table);
    TSaxParserConsumer<TAdministerConfigurationParser> consumer(&fields, "");
    std::string content;
    ReadWholeFile(file, content);
    Log(TLog::DEBUG, "Content of " + file + " is:\n" + content);
    // ReadWholeFile reports no error of its own, so a missing file and an empty one both end as
    // 33.
    if (content.empty()) {
        Log(TLog::ERROR, "File " + file + " is not available");
        code = FileMissing;
        return false;
    }
    // The parser gets a pointer to content, which therefore has to outlive it. After a syntax
    // error the table may already hold entries read before it, so callers must not use it on
    // false.
    TExpatParser parser(&content, nullptr, &consumer);
    if (!parser.Parse()) {
        Log(TLog::ERROR, "Parser failed: " + parser.GetErrorString());
        code = FileMalformed;
        return false;
    }
    Log(TLog::DEBUG, "Parsing of " + file + " succeeded");
    return true;
}

// Returns false only when the action table could not be loaded. An action that is unknown or fails
// records its own error code, and the others still run.
bool TAdminister::Process(IExecutionContext *, int &code, std::string &text)
{
    code = 0;
    std::vector<TAdministerAction> table;
    std::ostringstream input;
    input << Requested;
    Log(TLog::DEBUG, "InputData: " + input.str());
    if (!LoadActionTable(ActionsFile, table, code)) {
        if (IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage())
            messages->GetText(static_cast<unsigned>(code), text);
        return false;
    }
    std::ostringstream defined;
    defined << table;
    Log(TLog::DEBUG, "administerData: " + defined.str());
    for (TAdministerAction &request : Requested) {
        // Each run starts from the request as received.
        const TAdministerAction received = request;
        bool found = false;
        // There is no break on a match: a name defined twice runs twice, in file order, and the
        // reply shows only the last run.
        for (const TAdministerAction &definition : table) {
            if (definition.Name != received.Name)
                continue;
            found = true;
            request = received;
            RunAction(request, definition);
        }
        if (!found) {
            request.ErrorCode = NoSuchAction;
            Log(TLog::ERROR, "Unable to find administer command " + received.Name);
        }
    }
    return true;
}

bool TAdminister::RunAction(TAdministerAction &request, const TAdministerAction &definition)
{
    TAdministerAction run = definition;
    run.Parameters.insert(run.Parameters.end(), request.Parameters.begin(), request.Parameters.end());
    // A definition that settles the background wins; only one that leaves it to the user takes the
    // requester's choice. The result goes back into the request, where WriteReply uses it to
    // decide on a response element.
    if (run.Background == TAdministerAction::BackgroundUser)
        run.Background = request.Background;
    request.Background = run.Background;
    // A name of its own per run: concurrent runs of one action (or actions
    // without an output name) would otherwise share one file.
    std::string name = definition.OutputFile + "." + std::to_string(getpid()) + ".XXXXXX";
    // mkstemp replaces the six X's in place and creates the file, so an output name of out in
    // process 812 gives something like out.812.aB3xYz.
    const int descriptor = mkstemp(name.data());
    request.OutputFile = name;
    if (descriptor < 0) {
        request.ErrorCode = RunFailed;
        Log(TLog::ERROR, "Unable to create the output file " + name);
        return false;
    }
    close(descriptor);
    const bool background = run.Background == TAdministerAction::BackgroundYes;
    run.OutputFile = name;
    // The line is built as a foreground one because the wrapper below does the backgrounding: its
    // parentheses put the command and the removal behind one ampersand.
    run.Background = TAdministerAction::BackgroundNo;
    std::string line;
    run.GetCommandLine(line);
    if (background)
        // The job removes its own output when it ends.
        line = "( " + line + "; rm -f " + ShellQuoted(name) + " ) >/dev/null 2>&1 &";
    else
        RunFiles.push_back(name);
    Log(TLog::DEBUG, "Executing command line: " + line);
    const int status = TShellCommand::Run(line, {"CV2APP_PEER=" + Peer});
    Log(TLog::DEBUG, "system() returned: " + std::to_string(status));
    if (status == -1) {
        // No job started, so its rm will not run either; a foreground file is left to RunFiles.
        if (background)
            std::remove(name.c_str());
        request.ErrorCode = RunFailed;
        Log(TLog::ERROR, "Failed to execute: " + line);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        request.ErrorCode = ShellFailed;
        Log(TLog::ERROR, "Unable to execute shell.");
        return false;
    }
    request.ErrorCode = 0;
    // For a background job this is the status of launching it, not of the job itself.
    request.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return true;
}

void TAdminister::WriteReply(IExecutionContext *, std::ostream &reply)
{
    IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage();
    for (const TAdministerAction &action : Requested) {
        reply << "      <action>\n        <name>" << XmlEscaped(action.Name) << "</name>\n";
        if (action.ErrorCode != 0) {
            std::string text;
            if (messages != nullptr)
                messages->GetText(static_cast<unsigned>(action.ErrorCode), text);
            reply << "        <failure id='" << action.ErrorCode << "'>" << XmlEscaped(text) << "</failure>\n";
        } else {
            reply << "        <success/>\n        <code>" << action.ExitStatus << "</code>\n";
            // Background runs get no response element: the job may still be writing, and it
            // deletes the file itself.
            if (action.Background == TAdministerAction::BackgroundNo) {
                // At most one byte past the limit is read, to see the cut.
                std::string content(MaxResponseBytes + 1, '\0');
                std::ifstream in(action.OutputFile, std::ios::binary);
                in.read(content.data(), static_cast<std::streamsize>(content.size()));
                content.resize(static_cast<std::size_t>(in.gcount()));
                // A file of exactly 1048576 bytes passes whole; one byte more makes the size
                // 1048577 and brings the cut and the note.
                if (content.size() > MaxResponseBytes) {
                    content.resize(MaxResponseBytes);
                    content += "\n[response cut at " + std::to_string(MaxResponseBytes) + " bytes]";
                }
                reply << "        <response>" << TCdataSection::Wrap(content) << "</response>\n";
            }
        }
        reply << "      </action>\n";
    }
    RemoveRunFiles();
}

void TAdminister::RemoveRunFiles()
{
    for (const std::string &file : RunFiles)
        std::remove(file.c_str());
    RunFiles.clear();
}
