/*
 * Reads blocks of samples for one or more data elements of a request and answers each with its own
 * XML block. The parser moves through a small tree of shared states: the command, a data element,
 * its timestamp, and a number state for each leaf. Each leaf stores its value in the specification
 * selected by the id of the current data element. Execute then walks the specifications in order,
 * reads each from the daemon, and sends all the results in a single reply.
 */
#include "protocol/server/xml/commands/TGetData.h"

#include <cstring>
#include <sstream>
#include <string>

#include "TCommand.h"
#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TSample.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/commands/TNumberState.h"

const char *const TGetData::COMMAND = "command";
const char *const TGetData::DATA = "data";
const char *const TGetData::ATTRIBUTE_ID = "id";

namespace {
// The states are static and shared between requests, so the command has to be looked up for each
// value. Null means that another type of command is current, and the value is dropped.
TGetData *Parsed(IStateContext *context)
{
    return dynamic_cast<TGetData *>(context->CurrentCommand());
}

// Declared ahead because the references form a circle: the leaf states name their parent's
// function, while the parents' StartElement calls the leaf functions.
ISaxParserConsumer *DataState(IStateContext *);
ISaxParserConsumer *TimestampState(IStateContext *);

// Joins neighbouring string literals at compile time, so the argument has to be a literal and not
// a variable.
#define SIGNATURE_START(state)                                                                                     \
    "virtual void TGetData::" state "::StartElement(IStateContext*, ISaxParser*, const char*, const char**)"
#define SIGNATURE_END(state) "virtual void TGetData::" state "::EndElement(IStateContext*, ISaxParser*, const char*)"

// Parent states: their children by name, their own end tag back up.
class TStateData : public ISaxParserConsumer {
public:
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override
    {
        // The parser moves up only on the element's own end tag. Another name is reported and this
        // state stays in charge, as happens with the end tag of an unknown child that StartElement
        // did not hand over.
        if (std::strcmp(name, TGetData::DATA) != 0)
            ACommand::Diagnostic(SIGNATURE_END("TStateData"));
        else
            parser->SetConsumer(context->CommandInstance());
    }
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
};

class TStateTimestamp : public ISaxParserConsumer {
public:
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override
    {
        // Goes back to the data state and not to the command, since more children of the data
        // element may follow the timestamp.
        if (std::strcmp(name, "timestamp") != 0)
            ACommand::Diagnostic(SIGNATURE_END("TStateData::TStateTimestamp"));
        else
            parser->SetConsumer(DataState(context));
    }
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
};

// Defines a function that returns one static leaf state. The setter receives the value, and the
// parent function names the state that the parser returns to. The lambdas capture nothing, which a
// state shared by many requests depends on.
#define LEAF_STATE(function, element, setter, parent, path, isUnsigned)                                           \
    TNumberState *function()                                                                                       \
    {                                                                                                              \
        static TNumberState state(                                                                                 \
            [](IStateContext *context, int value) {                                                                \
                if (TGetData *command = Parsed(context))                                                           \
                    command->setter(value);                                                                        \
            },                                                                                                     \
            &parent, element, [](const char *) { ACommand::Diagnostic(SIGNATURE_START(path)); },                   \
            [](const char *) { ACommand::Diagnostic(SIGNATURE_END(path)); }, isUnsigned);                         \
        return &state;                                                                                             \
    }

LEAF_STATE(CapabilityHandleState, "capability_handle", SetCapabilityHandle, DataState,
           "TStateData::TStateCapabilityHandle", false)
LEAF_STATE(AccessMethodState, "access_method", SetAccessMethod, DataState, "TStateData::TStateAccessMethod", false)
LEAF_STATE(SamplesCountState, "samples_count", SetSamplesCount, DataState, "TStateData::TStateSamplesCount", false)
LEAF_STATE(SecondsState, "seconds", SetSeconds, TimestampState, "TStateData::TStateTimestamp::TStateSeconds", true)
LEAF_STATE(NanosecondsState, "nanoseconds", SetNanoseconds, TimestampState,
           "TStateData::TStateTimestamp::TStateNanoseconds", true)

ISaxParserConsumer *DataState(IStateContext *)
{
    static TStateData state;
    return &state;
}

ISaxParserConsumer *TimestampState(IStateContext *)
{
    static TStateTimestamp state;
    return &state;
}

// Chooses the state for a child element. An unknown child is reported but does not change the
// consumer, so its siblings are still read.
void TStateData::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **)
{
    if (std::strcmp(name, "capability_handle") == 0)
        parser->SetConsumer(CapabilityHandleState());
    else if (std::strcmp(name, "access_method") == 0)
        parser->SetConsumer(AccessMethodState());
    else if (std::strcmp(name, "samples_count") == 0)
        parser->SetConsumer(SamplesCountState());
    else if (std::strcmp(name, "timestamp") == 0)
        parser->SetConsumer(TimestampState(nullptr));
    else
        ACommand::Diagnostic(SIGNATURE_START("TStateData"));
}

void TStateTimestamp::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **)
{
    if (std::strcmp(name, "seconds") == 0)
        parser->SetConsumer(SecondsState());
    else if (std::strcmp(name, "nanoseconds") == 0)
        parser->SetConsumer(NanosecondsState());
    else
        ACommand::Diagnostic(SIGNATURE_START("TStateData::TStateTimestamp"));
}

const char StartSignature[] =
    "virtual void TGetData::StartElement(IStateContext*, ISaxParser*, const char*, const char**)";
}

ICommand *TGetData::NewInstance(ISaxParserConsumer *&consumer)
{
    TGetData *command = new TGetData();
    consumer = command;
    return command;
}

// Grows the list so that the current index exists: index 2 in an empty list makes three entries,
// and Execute will answer entries 0 and 1 with their default values as well. The reference is
// valid only until the list grows again.
TReadWriteSpecification &TGetData::Current()
{
    if (Specifications.size() <= static_cast<std::size_t>(CurrentData))
        Specifications.resize(static_cast<std::size_t>(CurrentData) + 1);
    return Specifications[static_cast<std::size_t>(CurrentData)];
}

// Creates the interval on first use, so seconds and nanoseconds may come in either order and still
// end up in the same begin time.
TInterval &TGetData::FirstInterval()
{
    TReadWriteSpecification &entry = Current();
    if (entry.IntervalData.Intervals.empty())
        entry.IntervalData.Intervals.push_back(TInterval());
    return entry.IntervalData.Intervals.front();
}

void TGetData::SetSeconds(int value)
{
    FirstInterval().Begin.Seconds = value;
}

void TGetData::SetNanoseconds(int value)
{
    FirstInterval().Begin.Nanoseconds = value;
}

void TGetData::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **attributes)
{
    if (std::strcmp(name, DESCRIPTION) == 0) {
        parser->SetConsumer(TStateDescription::Instance());
        return;
    }
    if (std::strcmp(name, DATA) != 0) {
        Diagnostic(StartSignature);
        return;
    }
    // Set before the attributes are checked, so the children of a data element with a bad id are
    // still parsed by the right state.
    parser->SetConsumer(DataState(nullptr));
    // A bad attribute fails this command alone; the process goes on.
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
        // Attributes come as name and value pairs closed by a null, hence the step of two and the
        // value at i + 1. With id='2' the values that follow go to entry 2.
        int index = 0;
        if (std::strcmp(attributes[i], ATTRIBUTE_ID) != 0) {
            Diagnostic(StartSignature);
            SetMalformed(std::string("Unexpected attribute ") + attributes[i] + " of element data");
        } else if (!ReadIndex(attributes[i + 1], index)) {
            Diagnostic(StartSignature);
            SetMalformed(std::string("Invalid data id: ") + attributes[i + 1]);
        } else {
            SetCurrentData(index);
        }
    }
}

// Returns control to the context only at the end of the command element; another end tag is
// reported and the command remains the consumer.
void TGetData::EndElement(IStateContext *context, ISaxParser *parser, const char *name)
{
    if (std::strcmp(name, COMMAND) != 0) {
        Diagnostic("virtual void TGetData::EndElement(IStateContext*, ISaxParser*, const char*)");
        return;
    }
    parser->SetConsumer(context->Instance());
}

bool TGetData::Execute(IExecutionContext *context)
{
    if (!Authorize(context, CommandId, 1, true))
        return false;
    // A malformed request ends here, before the daemon is asked for anything.
    if (AnswerMalformed(context, CommandId))
        return false;
    // Remembers a failure without leaving the loop: the remaining entries are still read and
    // answered, but the command as a whole returns false.
    bool failed = false;
    // One block serves all entries in turn, so the values of an entry must be printed before the
    // next read.
    TReadData block;
    std::ostringstream reply;
    reply << TCommandReply::Head(TCommand::CommandName(CommandId));
    for (std::size_t i = 0; i < Specifications.size(); ++i) {
        const TReadWriteSpecification &entry = Specifications[i];
        reply << "      <data id='" << i << "'>\n";
        // Stays at its default when the request gave no timestamp for this entry.
        TTimestamp time;
        if (!entry.IntervalData.Intervals.empty())
            time = entry.IntervalData.Intervals.front().Begin;
        if (Daemon->ReadData(entry.CapabilityHandle, entry.AccessMethodNext, entry.SamplesToRead, time, block)) {
            reply << "        <success/>\n"
                  << "        <capability>" << block.Handle << "</capability>\n"
                  << "        <samples read='" << block.Samples << "' " << "lost='" << block.LostSamples
                  << "' first_sample_seconds='" << block.FirstTime.Seconds << "' first_sample_nanoseconds='"
                  << block.FirstTime.Nanoseconds << "'>\n";
            // The second limit keeps the index inside the buffer. If the block reports 10 samples
            // with a capacity of 8, eight are printed, while the read attribute above still says
            // 10.
            for (int j = 0; j < block.Samples && j < static_cast<int>(block.Capacity); ++j) {
                const TSample &sample = block.Buffer[j];
                // The id counts samples within this block from 0. The cast of the status below
                // makes it print as a number whatever its own type is.
                reply << "          <sample id='" << j << "'>\n"
                      << "            <value>" << sample.Value << "</value>\n"
                      << "            <timestamp>\n"
                      << "              <seconds>" << sample.Seconds << "</seconds>\n"
                      << "              <nanoseconds>" << sample.Nanoseconds << "</nanoseconds>\n"
                      << "            </timestamp>\n"
                      << "            <status>" << static_cast<int32_t>(sample.Status) << "</status>\n"
                      << "          </sample>\n";
            }
            reply << "        </samples>\n";
        } else {
            failed = true;
            // The failure element sits inside this entry's data element, so the requester can tell
            // which id it belongs to.
            reply << TCommandReply::Failure(8, Daemon->GetErrorString());
        }
        reply << "      </data>\n";
    }
    reply << TCommandReply::Tail();
    // Written once after the loop, so the requester gets nothing until the last entry has been
    // read. A request without data elements gets just the head and tail, and counts as successful.
    context->GetResponseInterface()->Write(reply.str());
    return !failed;
}
