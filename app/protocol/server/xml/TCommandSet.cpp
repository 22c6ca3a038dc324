/*
 * Parses a command document by passing the parser from consumer to consumer, then runs what it
 * collected. The set is the top-level consumer; shared states read user, measurement and
 * description and hand back through the context, and each command element goes to the consumer
 * that came with its command. The states keep no text, so it gathers in the set's single buffer,
 * which BeginText opens and TakeText empties. A failed user check only raises a flag, and the next
 * command start then stops the parse; WriteRefusal answers that case, Execute the normal one. Both
 * need the response sink set first.
 */
#include "protocol/server/xml/TCommandSet.h"

#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

#include "TCommand.h"
#include "configuration/TConfiguration.h"
#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/TDocumentRemarks.h"
#include "core/TLog.h"
#include "core/TScopedTimer.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/TRightsCheck.h"
#include "protocol/server/xml/TUnknownCommand.h"
#include "protocol/server/xml/TXmlCommandFactories.h"

const std::string TCommandSet::COMMAND_SET = "command_set";
const std::string TCommandSet::COMMAND = "command";
const std::string TCommandSet::DESCRIPTION = "description";
const std::string TCommandSet::USER = "user";
const std::string TCommandSet::MEASUREMENT = "measurement";
const std::string TCommandSet::COMMAND_ATTRIBUTE_TYPE = "type";

namespace {

// The cast holds because TCommandSet::Instance returns the set itself; a context of another class
// must not be used with these states.
TCommandSet *SetOf(IStateContext *context)
{
    return static_cast<TCommandSet *>(context->Instance());
}

// Only notes the problem: the parser is neither stopped nor given another consumer.
void LogUnexpected(const std::string &text)
{
    TDocumentRemarks::Note(TCommandSet::LoggerName, TLog::ERROR, text);
}

// A leaf element of user or measurement: joins its text and stores it at
// its end through the setter it was made with; a text past the field limit
// refuses the document.
class TLeafState : public ISaxParserConsumer {
public:
    typedef void (TCommandSet::*TSetter)(const std::string &);
    // The parent is passed as a function, not a pointer, because leaves are built inside the
    // parent's own Instance, before the parent state exists. It is called only when an element
    // ends.
    TLeafState(TSetter setter, const char *path, ISaxParserConsumer *(*parent)())
        : Setter(setter), Path(path), Parent(parent)
    {
    }
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override
    {
        LogUnexpected(std::string("No element expected in ") + Path);
    }
    void EndElement(IStateContext *context, ISaxParser *parser, const char *) override
    {
        // Without any text run the setter is not called, so an empty name element leaves the user
        // at "anonymous" instead of blanking it.
        TCommandSet *set = SetOf(context);
        std::string text;
        if (set->TakeText(text))
            (set->*Setter)(text);
        parser->SetConsumer(Parent());
    }
    void CharacterData(IStateContext *context, ISaxParser *parser, const char *text, int length) override
    {
        TCommandSet *set = SetOf(context);
        set->AppendText(text, length);
        // Checked after each run, so the buffer never grows past the limit by more than one run.
        // With a limit of 65536, that many bytes pass and 65537 refuse the document.
        if (set->JoinedTextLength() > set->GetMaxFieldBytes())
            parser->Refuse(std::string(Path) + " longer than " + std::to_string(set->GetMaxFieldBytes()) + " bytes");
    }

private:
    TSetter Setter;
    const char *Path;
    ISaxParserConsumer *(*Parent)();
};

// An element with named leaf children (user: name, secret; measurement:
// name, version); its end hands back to the top level, whatever it is.
class TBranchState : public ISaxParserConsumer {
public:
    // Links a child's element name to the leaf that reads it. Both are addresses of static
    // objects, so the table can be shared by all sets.
    struct TChild {
        const std::string *Name;
        TLeafState *State;
    };
    TBranchState(const char *where, const TChild *children, int count)
        : Where(where), Children(children), Count(count)
    {
    }
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **) override
    {
        for (int i = 0; i < Count; ++i)
            if (*Children[i].Name == name) {
                // All leaves share the set's buffer, so it is emptied before the leaf gets its
                // first run.
                SetOf(context)->BeginText();
                parser->SetConsumer(Children[i].State);
                return;
            }
        LogUnexpected(std::string("Unexpected element name ") + name + " in " + Where);
    }
    void EndElement(IStateContext *context, ISaxParser *parser, const char *) override
    {
        parser->SetConsumer(context->Instance());
    }
    // Text between the children, such as indentation, is dropped and never reaches the buffer.
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}

private:
    const char *Where;
    const TChild *Children;
    int Count;
};

}  // namespace

// Reads the text of description; elements inside it are ignored, and only
// the end of a description element hands back.
class TCommandSet::TStateDescription : public ISaxParserConsumer {
public:
    static TStateDescription *Instance()
    {
        // Created on first use; C++ makes this initialisation safe across threads, and with no
        // data members the state needs no lock later.
        static TStateDescription state;
        return &state;
    }
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override {}
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override
    {
        // Ends of inner elements arrive here too, and their text is kept: "a<b>c</b>d" gives the
        // description "acd".
        if (name != DESCRIPTION)
            return;
        std::string text;
        if (SetOf(context)->TakeText(text))
            SetOf(context)->SetDescription(text);
        parser->SetConsumer(context->Instance());
    }
    void CharacterData(IStateContext *context, ISaxParser *, const char *text, int length) override
    {
        SetOf(context)->AppendText(text, length);
    }
};

// A branch whose end also triggers the early check of the user.
class TCommandSet::TStateUser : public TBranchState {
public:
    static const std::string NAME;
    static const std::string SECRET;
    static ISaxParserConsumer *Instance()
    {
        // The order of these statics matters: the leaves come first, then the table pointing to
        // them, then the state using the table. Taking the address of Instance here does not call
        // it, so initialisation is not re-entered.
        static TLeafState name(&TCommandSet::SetUser, "//command_set/user/name", &TStateUser::Instance);
        static TLeafState secret(&TCommandSet::SetSecret, "//command_set/user/secret", &TStateUser::Instance);
        static const TChild children[] = {{&NAME, &name}, {&SECRET, &secret}};
        static TStateUser state(children);
        return &state;
    }

    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override
    {
        // The parser goes back to the top level first, so the set itself receives the next command
        // start and can act on the outcome of UserRead.
        TBranchState::EndElement(context, parser, name);
        SetOf(context)->UserRead();
    }

private:
    explicit TStateUser(const TChild *children)
        : TBranchState("TCommandSet::TStateUser::StartElement", children, 2)
    {
    }
};

// Built like the user state, but its end only hands back, since no check depends on the
// measurement.
class TCommandSet::TStateMeasurement : public TBranchState {
public:
    static const std::string NAME;
    static const std::string VERSION;
    static ISaxParserConsumer *Instance()
    {
        static TLeafState name(&TCommandSet::SetMeasurementName, "//command_set/measurement/name",
                               &TStateMeasurement::Instance);
        static TLeafState version(&TCommandSet::SetMeasurementVersion, "//command_set/measurement/version",
                                  &TStateMeasurement::Instance);
        static const TChild children[] = {{&NAME, &name}, {&VERSION, &version}};
        static TStateMeasurement state(children);
        return &state;
    }

private:
    explicit TStateMeasurement(const TChild *children)
        : TBranchState("TCommandSet::TStateMeasurement::StartElement", children, 2)
    {
    }
};

// After the last allowed command: the rest of the document is only checked
// for well-formedness.
class TCommandSet::TStateOverflow : public ISaxParserConsumer {
public:
    static TStateOverflow *Instance()
    {
        static TStateOverflow state;
        return &state;
    }
    // No handler here changes the consumer, so the parser stays in this state until the document
    // ends and no further command is created.
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override {}
    void EndElement(IStateContext *, ISaxParser *, const char *) override {}
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
};

const std::string TCommandSet::TStateUser::NAME = "name";
const std::string TCommandSet::TStateUser::SECRET = "secret";
const std::string TCommandSet::TStateMeasurement::NAME = "name";
const std::string TCommandSet::TStateMeasurement::VERSION = "version";

// The factories are installed before any parse because CreateCommand looks them up by name.
// ResetContext then supplies the default identity and measurement names.
TCommandSet::TCommandSet(unsigned maxCommands, unsigned long long maxFieldBytes)
    : MaxCommands(maxCommands), MaxFieldBytes(maxFieldBytes)
{
    TXmlCommandFactories::InstallInRegistry();
    ResetContext();
}

// The set owns its commands through raw pointers, so they must be deleted here.
TCommandSet::~TCommandSet()
{
    Clear();
}

void TCommandSet::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **attributes)
{
    // After a failed check no state is entered any more, so a later user element cannot change the
    // name that the refusal reports.
    if (Refused) {
        // The refusal names the first command, as its own check would.
        if (name == COMMAND) {
            GetTypeAttribute(attributes, RefusedCommand);
            StoppedAtCommand = true;
            parser->Stop();
        }
        return;
    }
    // Names that match no branch, such as the root element, leave the set as the consumer, so
    // their children are seen here as well.
    if (name == DESCRIPTION) {
        BeginText();
        parser->SetConsumer(TStateDescription::Instance());
    } else if (name == USER) {
        parser->SetConsumer(TStateUser::Instance());
    } else if (name == MEASUREMENT) {
        parser->SetConsumer(TStateMeasurement::Instance());
    } else if (name == COMMAND) {
        // Tested before creation: with a maximum of 256, the 257th command element sets the flag.
        // The 256 earlier commands stay in the list and Execute does not look at the flag, so the
        // caller must ask HasTooManyCommands first.
        if (Commands.size() >= MaxCommands) {
            TooManyCommands = true;
            parser->SetConsumer(TStateOverflow::Instance());
            return;
        }
        ISaxParserConsumer *consumer = nullptr;
        // Room is made before the command exists, so push_back cannot throw for lack of memory and
        // leak it.
        Commands.reserve(Commands.size() + 1);
        ICommand *command = CreateCommand(attributes, consumer);
        Commands.push_back(command);
        // A command may read its own elements or leave that to a separate consumer object. The
        // cast finds the command's consumer face, and only if that is the very consumer returned
        // is it remembered for CommandInstance.
        SelfConsumingCommand = dynamic_cast<ISaxParserConsumer *>(command) == consumer ? consumer : nullptr;
        parser->SetConsumer(consumer);
    }
}

void TCommandSet::EndElement(IStateContext *, ISaxParser *, const char *) {}

void TCommandSet::CharacterData(IStateContext *, ISaxParser *, const char *, int) {}

ISaxParserConsumer *TCommandSet::Instance()
{
    return this;
}

ICommand *TCommandSet::CurrentCommand()
{
    return Commands.empty() ? nullptr : Commands.back();
}

ISaxParserConsumer *TCommandSet::CommandInstance()
{
    return Commands.empty() ? nullptr : SelfConsumingCommand;
}

// Returns a new command that the caller must own, and sets the consumer that reads its element. An
// unknown type still yields a command, so it keeps its place in document order.
ICommand *TCommandSet::CreateCommand(const char **attributes, ISaxParserConsumer *&consumer)
{
    std::string type;
    GetTypeAttribute(attributes, type);
    TCommand::TFactory factory = TConfiguration::Instance()->GetCommand()->GetNewInstance(type.c_str());
    // The names "invalid" and "wildcard" have no factory either, so they are treated as unknown.
    if (factory != nullptr)
        return factory(consumer);
    TDocumentRemarks::Note(LoggerName, TLog::WARN,
                           "The command: " + TLog::Outside(type) + " is unknown.\nCheck the CommandTable in command file");
    TUnknownCommand *unknown = new TUnknownCommand();
    unknown->SetUnknownCommandType(type.c_str());
    consumer = unknown;
    return unknown;
}

void TCommandSet::GetTypeAttribute(const char **attributes, std::string &type)
{
    type.clear();
    // The attributes are a flat list of name, value, name, value, closed by a null; hence the step
    // of two.
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2)
        if (COMMAND_ATTRIBUTE_TYPE == attributes[i]) {
            // Reading with >> skips leading blanks and takes one word: "  start now" gives
            // "start", and a blank value leaves the type empty.
            std::istringstream value(attributes[i + 1]);
            value >> type;
            return;
        }
}

// The argument is ignored: every command gets this set as its context, and with it the user, the
// time window and the response.
bool TCommandSet::Execute(IExecutionContext *)
{
    TScopedTimer timer("\033[31mCommand set execution\033[0;39m", "command_set.execute");
    std::string text;
    BuildReplyHeader(text);
    ResponseSink->Write(text);
    bool result = true;
    // The header is already written, so a failure or an exception must still reach the trailer
    // below, or the reply would lack its closing tag.
    try {
        for (ICommand *command : Commands) {
            result = command->Execute(this);
            if (!result) {
                ResponseSink->Write("  <command_set_error>Not continuing because of the error above</command_set_error>\n");
                break;
            }
        }
    } catch (const std::exception &error) {
        // What a command let escape ends the set; the reply stays whole.
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &out) { out << "Command set execution failed: " << error.what(); });
        ResponseSink->Write("  <command_set_error>Not continuing because of the error above</command_set_error>\n");
        result = false;
    }
    BuildReplyTrailer(text);
    ResponseSink->Write(text);
    // The bytes follow the closing tag, so this must come after the trailer. Commands of a trusted
    // set get no buffer to fill.
    BinaryDataObject.WriteTo(ResponseSink);
    return result;
}

void TCommandSet::BuildReplyHeader(std::string &text)
{
    // The secret is never echoed.
    text = "<command_set_result>\n  <user>\n    <name>" + XmlEscaped(UserName) +
           "</name>\n    <secret></secret>\n  </user>\n";
}

// Replaces the text instead of appending, so the caller must have written the earlier part. The
// logged size is final only after the commands have run.
void TCommandSet::BuildReplyTrailer(std::string &text)
{
    text = "</command_set_result>";
    TLog::To(LoggerName, TLog::DEBUG,
             [&](std::ostream &out) { out << "Size of BLOB:   " << BinaryDataObject.Size(); });
}

void TCommandSet::ClearBinaryData()
{
    BinaryDataObject.Clear();
    // Downloads spool beside the data they come from: the file storage's
    // folder, else the data database's.
    const TDatabaseSettings &databases = TConfiguration::Instance()->GetValues().Clients.Databases;
    std::string directory = databases.FileStoragePath;
    if (directory.empty()) {
        const std::string::size_type slash = databases.DataPath.rfind('/');
        // "/data/cv.db" gives "/data" and "cv.db" gives "."; "/cv.db" needs its own case, as
        // cutting before the slash would leave nothing instead of "/".
        directory = slash == std::string::npos ? "." : slash == 0 ? "/" : databases.DataPath.substr(0, slash);
    }
    BinaryDataObject.SetDirectory(directory);
}

void TCommandSet::SetUser(const std::string &name)
{
    // SetTrustedUser may come before the parse, and the document must not replace the name vouched
    // for.
    if (!Trusted)
        UserName = name;
}

void TCommandSet::SetSecret(const std::string &secret)
{
    if (!Trusted)
        UserSecret = secret;
}

void TCommandSet::UserRead()
{
    // Every command checks its user again (a cached success costs little);
    // this check only spares the parse of a refused request's rest: it
    // stops at the first command's start.
    if (Trusted || !Commands.empty() ||
        TRightsCheck::Authenticate(TConfiguration::Instance()->GetSecurityDatabase(), this))
        return;
    // The flag stops nothing by itself. A document without a later command is parsed to its end,
    // and IsRefused stays false.
    Refused = true;
}

// Gives the same shape as Execute when the first command is refused: header, refusal, error line,
// trailer. No bytes follow, since no command ran.
void TCommandSet::WriteRefusal()
{
    std::string text;
    BuildReplyHeader(text);
    text += TCommandReply::Refusal(RefusedCommand, TRightsCheck::RefusalText(UserName.c_str())) +
            "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
    ResponseSink->Write(text);
    BuildReplyTrailer(text);
    ResponseSink->Write(text);
}

void TCommandSet::SetTrustedUser(const std::string &name)
{
    // Assigned directly because SetUser ignores names once the set is trusted. The secret is
    // dropped, as Authorize does not ask for one from a trusted user.
    UserName = name;
    UserSecret.clear();
    Trusted = true;
}

// Leaves the trusted flag alone; only Clear withdraws it.
void TCommandSet::ResetContext()
{
    UserName = "anonymous";
    UserSecret.clear();
    MeasurementName = "Unspecified";
    MeasurementVersion = "Unspecified";
}

void TCommandSet::DeleteCommand(ICommand *command)
{
    delete command;
}

void TCommandSet::Clear()
{
    for (ICommand *command : Commands)
        DeleteCommand(command);
    Commands.clear();
    // It pointed into a command just deleted and must not outlive it.
    SelfConsumingCommand = nullptr;
    TooManyCommands = false;
    Refused = false;
    StoppedAtCommand = false;
    RefusedCommand.clear();
    // Without this, the next document handled by the same set would run without a check of its
    // secret.
    Trusted = false;
    PeerAddress.clear();
    JoinedText.clear();
    HasJoinedText = false;
    ResetContext();
}

void TCommandSet::BeginText()
{
    JoinedText.clear();
    HasJoinedText = false;
}

void TCommandSet::AppendText(const char *text, int length)
{
    // One text may arrive in several runs, so each is appended. The length is passed on because a
    // run need not end in a null character.
    JoinedText.append(text, static_cast<std::string::size_type>(length));
    HasJoinedText = true;
}

bool TCommandSet::TakeText(std::string &text)
{
    if (!HasJoinedText)
        return false;
    // The swap avoids a copy and leaves the caller's old string in the buffer, which BeginText
    // then clears for the next element.
    text.swap(JoinedText);
    BeginText();
    return true;
}
