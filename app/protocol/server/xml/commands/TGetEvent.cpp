/*
 * Parses data elements into a list of entries and then asks the daemon for one event per entry.
 * Parsing is a chain of consumers: a known start element hands the parser to that element's state,
 * and the end element hands it back towards the command. The states are shared static objects that
 * hold no request data; they reach the command through the context and store into the entry at its
 * current index. Execute checks permission and malformed input first, then walks the entries and
 * sends a single reply.
 */
#include "protocol/server/xml/commands/TGetEvent.h"

#include <cstring>
#include <sstream>
#include <string>

#include "TCommand.h"
#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TTimestamp.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/commands/TNumberState.h"

const char *const TGetEvent::DATA = "data";
const char *const TGetEvent::ATTRIBUTE_ID = "id";

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.get_event";

// The cast gives null when the current command is of another class, so every callback below tests
// the result before it stores a value.
TGetEvent *Parsed(IStateContext *context)
{
    return dynamic_cast<TGetEvent *>(context->CurrentCommand());
}

void Unexpected(const char *name, const char *where)
{
    ACommand::LogError(Logger, std::string("Unexpected element ") + name + " in " + where);
}

void Ignore(const char *) {}

// Declared ahead because the states refer to each other: the timestamp state returns to the data
// state, which in turn opens the timestamp state.
ISaxParserConsumer *DataState(IStateContext *);
ISaxParserConsumer *TimestampState(IStateContext *);

// The data element: its children's states, any end back to the command.
class TStateData : public ISaxParserConsumer {
public:
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *) override
    {
        parser->SetConsumer(context->CommandInstance());
    }
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
};

// Sits one level below the data state. Its end returns there and not to the command, so elements
// that follow the timestamp within the same data entry are still recognised.
class TStateTimestamp : public ISaxParserConsumer {
public:
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *) override
    {
        parser->SetConsumer(DataState(context));
    }
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
};

TNumberState *AccessMethodState()
{
    // Built on the first call and then shared by all requests. This works because the callbacks
    // capture nothing and find the command through the context they are given.
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetEvent *command = Parsed(context))
                command->SetAccessMethod(value);
        },
        &DataState, nullptr,
        [](const char *name) { Unexpected(name, "TGetEvent::TStateData::TStateAccessMethod::StartElement"); },
        &Ignore);
    return &state;
}

TNumberState *EventHandleState()
{
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetEvent *command = Parsed(context))
                command->SetEventHandle(value);
        },
        &DataState, nullptr,
        [](const char *name) { Unexpected(name, "TGetEvent::TStateData::TStateEventHandle::StartElement"); },
        &Ignore);
    return &state;
}

TNumberState *SecondsState()
{
    // The parent passed here is the timestamp state, not the data state, so that nanoseconds can
    // follow seconds inside the same timestamp.
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetEvent *command = Parsed(context))
                command->SetSeconds(value);
        },
        &TimestampState, nullptr,
        [](const char *name) {
            Unexpected(name, "TGetEvent::TStateData::TStateTimestamp::TStateSeconds::StartElement");
        },
        &Ignore);
    return &state;
}

TNumberState *NanosecondsState()
{
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetEvent *command = Parsed(context))
                command->SetNanoseconds(value);
        },
        &TimestampState, nullptr,
        [](const char *name) {
            Unexpected(name, "TGetEvent::TStateData::TStateTimestamp::TStateNanoSeconds::StartElement");
        },
        &Ignore);
    return &state;
}

ISaxParserConsumer *DataState(IStateContext *)
{
    static TStateData state;
    return &state;
}

// The context is not used, which is why callers may pass null. The parameter is there so that the
// function has the signature the number states take for their parent.
ISaxParserConsumer *TimestampState(IStateContext *)
{
    static TStateTimestamp state;
    return &state;
}

void TStateData::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **)
{
    if (std::strcmp(name, "access_method") == 0)
        parser->SetConsumer(AccessMethodState());
    else if (std::strcmp(name, "event_handle") == 0)
        parser->SetConsumer(EventHandleState());
    else if (std::strcmp(name, "timestamp") == 0)
        parser->SetConsumer(TimestampState(nullptr));
    else
        ACommand::LogError(Logger, std::string("Unknown element ") + name + " in TGetEvent::TStateData::StartElement");
}

void TStateTimestamp::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **)
{
    if (std::strcmp(name, "seconds") == 0)
        parser->SetConsumer(SecondsState());
    else if (std::strcmp(name, "nanoseconds") == 0)
        parser->SetConsumer(NanosecondsState());
    else
        Unexpected(name, "TGetEvent::TStateData::TStateTimestamp::StartElement");
}

// Shared by both reply layouts in Execute, which place the duration at different positions.
void WriteDuration(std::ostream &reply, const TEventData &event)
{
    reply << "        <duration>\n"
          << "          <seconds>" << event.Duration.Seconds << "</seconds>\n"
          << "          <nanoseconds>" << event.Duration.Nanoseconds << "</nanoseconds>\n"
          << "        </duration>\n";
}
}

ICommand *TGetEvent::NewInstance(ISaxParserConsumer *&consumer)
{
    // The same object is both the command and its first consumer, so the consumer pointer is valid
    // only as long as the command lives.
    TGetEvent *command = new TGetEvent();
    consumer = command;
    return command;
}

TGetEvent::TEntry &TGetEvent::Current()
{
    // Index 2 on an empty list grows it to three entries, with entries 0 and 1 all zero. Execute
    // reads those as well, because it walks the whole list. The index must not be negative, as the
    // cast would turn it into a huge size.
    if (Entries.size() <= static_cast<std::size_t>(CurrentIndex))
        Entries.resize(static_cast<std::size_t>(CurrentIndex) + 1);
    return Entries[static_cast<std::size_t>(CurrentIndex)];
}

void TGetEvent::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **attributes)
{
    if (std::strcmp(name, DESCRIPTION) == 0) {
        parser->SetConsumer(TStateDescription::Instance());
        return;
    }
    if (std::strcmp(name, DATA) != 0) {
        LogError(Logger, std::string("Unknown element name ") + name + " in " + "TGetEvent::StartElement");
        return;
    }
    // Switched before the attributes are checked, so the children of a data element with a bad
    // attribute still go to the data state.
    parser->SetConsumer(DataState(nullptr));
    // A bad attribute fails this command alone; the process goes on.
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
        int index = 0;
        // The attributes are name and value pairs ending in a null name, hence the step of two:
        // the name is at i and its value at i + 1. Only a valid id moves the current index.
        if (std::strcmp(attributes[i], ATTRIBUTE_ID) != 0) {
            LogError(Logger, "Data without id attribute was specified");
            SetMalformed(std::string("Unexpected attribute ") + attributes[i] + " of element data");
        } else if (!ReadIndex(attributes[i + 1], index)) {
            LogError(Logger, "Unable to read attribute id");
            SetMalformed(std::string("Invalid data id: ") + attributes[i + 1]);
        } else {
            SetCurrentIndex(index);
        }
    }
}

void TGetEvent::EndElement(IStateContext *context, ISaxParser *parser, const char *)
{
    parser->SetConsumer(context->Instance());
}

bool TGetEvent::Execute(IExecutionContext *context)
{
    // Both checks come before the first daemon call. The order matters because reading removes
    // events: a refused or malformed request must not consume one.
    if (!Authorize(context, CommandId, 1, true))
        return false;
    if (AnswerMalformed(context, CommandId))
        return false;
    // One failed entry does not stop the others. It gets its own failure inside its data element,
    // and the command as a whole then returns false.
    bool failed = false;
    // Reused for all entries. Its fields are written out only after a successful read, so values
    // left from an earlier entry never appear in a failed one.
    TEventData event;
    std::ostringstream reply;
    reply << TCommandReply::Head(TCommand::CommandName(CommandId));
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TEntry &entry = Entries[i];
        reply << "      <data id='" << i << "'>\n";
        TTimestamp time;
        time.Seconds = entry.Seconds;
        time.Nanoseconds = entry.Nanoseconds;
        // The last argument is the hold flag. With false the event is taken from the daemon, while
        // get_event_list passes true and leaves it there.
        if (Daemon->ReadEvent(entry.AccessMethod, entry.EventHandle, time, event, false)) {
            reply << "        <success/>\n"
                  << "        <trigger_type>" << event.TriggerType << "</trigger_type>\n"
                  << "        <trigger_handle>" << event.TriggerHandle << "</trigger_handle>\n"
                  << "        <start>\n"
                  << "          <seconds>" << event.Start.Seconds << "</seconds>\n"
                  << "          <nanoseconds>" << event.Start.Nanoseconds << "</nanoseconds>\n"
                  << "        </start>\n";
            // The value has two meanings. For trigger type 0 it is written as the residual,
            // together with the depth and ahead of the duration; for other types it follows the
            // duration as a plain value.
            if (event.TriggerType == 0) {
                reply << "        <residual>" << event.Value << "</residual>\n"
                      << "        <depth>" << event.Depth << "</depth>\n";
                WriteDuration(reply, event);
            } else {
                WriteDuration(reply, event);
                reply << "        <value>" << event.Value << "</value>\n";
            }
        } else {
            failed = true;
            // The error text is fetched straight after the failed read, before the next entry's
            // call can replace it.
            reply << TCommandReply::Failure(8, Daemon->GetErrorString());
        }
        reply << "      </data>\n";
    }
    reply << TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply.str());
    return !failed;
}
