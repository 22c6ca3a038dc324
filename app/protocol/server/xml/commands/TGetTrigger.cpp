/*
 * Parses a request for one trigger, reads that trigger from the daemon and writes its settings as
 * XML. While parsing, the command is itself a consumer of parser events and passes each known
 * child element to a state object, which stores the number in the command through the context.
 * Execute then checks the authorization, asks the daemon with the stored handle and access method,
 * and writes the fields common to all triggers followed by a block that depends on the type. A
 * read that fails still gets a reply, with the daemon's error text.
 */
#include "protocol/server/xml/commands/TGetTrigger.h"

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "TCommand.h"
#include "core/IResponse.h"
#include "core/ISaxParser.h"
#include "core/IStateContext.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TTriggerData.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"
#include "protocol/server/xml/commands/TNumberState.h"

const char *const TGetTrigger::ACCESS_METHOD = "access_method";
const char *const TGetTrigger::TRIGGER_HANDLE = "trigger_handle";

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.get_trigger";

// Null when the current command is of another class or there is none; the callers then drop the
// value.
TGetTrigger *Parsed(IStateContext *context)
{
    return dynamic_cast<TGetTrigger *>(context->CurrentCommand());
}

void Ignore(const char *) {}

// One state object serves every get_trigger request. It keeps no pointer to a command but finds it
// through the context each time, so a value reaches the command being parsed in that context.
TNumberState *AccessMethodState()
{
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetTrigger *command = Parsed(context))
                command->SetAccessMethod(value);
        },
        &TNumberState::Command, nullptr,
        [](const char *name) {
            ACommand::LogError(Logger, std::string("Unexpected element ") + name +
                                           " in TGetTrigger::TStateAccessMethod::StartElement");
        },
        &Ignore);
    return &state;
}

// Built like AccessMethodState, but stores the trigger handle.
TNumberState *TriggerHandleState()
{
    static TNumberState state(
        [](IStateContext *context, int value) {
            if (TGetTrigger *command = Parsed(context))
                command->SetTriggerHandle(value);
        },
        &TNumberState::Command, nullptr,
        [](const char *name) {
            ACommand::LogError(Logger, std::string("Unexpected element ") + name +
                                           " in TGetTrigger::TStateTriggerHandle::StartElement");
        },
        &Ignore);
    return &state;
}
}

// Returns one object in two roles: as the command to execute and, through consumer, as the
// receiver of the parser events. There is only one object to delete.
ICommand *TGetTrigger::NewInstance(ISaxParserConsumer *&consumer)
{
    TGetTrigger *command = new TGetTrigger();
    consumer = command;
    return command;
}

// Known names switch the parser to the consumer for that element. An unknown name is only logged:
// the consumer stays as it is and the command is not failed here.
void TGetTrigger::StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **)
{
    if (std::strcmp(name, DESCRIPTION) == 0)
        parser->SetConsumer(TStateDescription::Instance());
    else if (std::strcmp(name, ACCESS_METHOD) == 0)
        parser->SetConsumer(AccessMethodState());
    else if (std::strcmp(name, TRIGGER_HANDLE) == 0)
        parser->SetConsumer(TriggerHandleState());
    else
        LogError(Logger, std::string("Unknown element name ") + name + " in " + "TGetTrigger::StartElement");
}

// Passes the parser on to the consumer that the context supplies, which ends this command's part
// in the parsing.
void TGetTrigger::EndElement(IStateContext *context, ISaxParser *parser, const char *)
{
    parser->SetConsumer(context->Instance());
}

namespace {
// An element name and its value. Values are converted to double, so WriteBlock suits only plain
// numbers.
typedef std::pair<const char *, double> TField;

// A block of floating settings, one line each.
void WriteBlock(std::ostream &reply, const char *name, std::initializer_list<TField> fields)
{
    reply << "      <" << name << ">\n";
    for (const TField &field : fields)
        reply << "        <" << field.first << ">" << field.second << "</" << field.first << ">\n";
    reply << "      </" << name << ">\n";
}

// Seconds and nanoseconds are separate whole numbers, not a decimal fraction: 5 nanoseconds are
// written as 5, without padding.
void WriteTime(std::ostream &reply, const char *name, const TTimestamp &time)
{
    reply << "      <" << name << ">\n"
          << "        <seconds>" << time.Seconds << "</seconds>\n"
          << "        <nanoseconds>" << time.Nanoseconds << "</nanoseconds>\n"
          << "      </" << name << ">\n";
}

// Trigger.Type decides which of the data members is read; the others are not looked at.
void WriteTypeBlock(std::ostream &reply, const TTriggerData &trigger)
{
    switch (trigger.Type) {
    case TTriggerData::Dsi:
        WriteBlock(reply, "dsi",
                   {{"level", trigger.DsiData.Level}, {"hysteresis", trigger.DsiData.Hysteresis},
                    {"rated", trigger.DsiData.Rated}, {"limit", trigger.DsiData.Limit},
                    {"holdoff", trigger.DsiData.Holdoff}});
        break;
    case TTriggerData::Level:
        // Written out line by line because WriteBlock would turn the slope into a double.
        reply << "      <level>\n"
              << "        <slope>" << trigger.LevelData.Slope << "</slope>\n"
              << "        <amount>" << trigger.LevelData.Amount << "</amount>\n"
              << "        <hysteresis>" << trigger.LevelData.Hysteresis << "</hysteresis>\n"
              << "        <holdoff>" << trigger.LevelData.Holdoff << "</holdoff>\n"
              << "      </level>\n";
        break;
    case TTriggerData::SignalForm:
        WriteBlock(reply, "signal_form",
                   {{"delta", trigger.SignalFormData.Delta}, {"holdoff", trigger.SignalFormData.Holdoff}});
        break;
    case TTriggerData::Phase:
        WriteBlock(reply, "phase", {{"dphi", trigger.PhaseData.Delta}, {"holdoff", trigger.PhaseData.Holdoff}});
        break;
    case TTriggerData::SlewRate:
        WriteBlock(reply, "slew_rate",
                   {{"delta", trigger.SlewRateData.Delta}, {"holdoff", trigger.SlewRateData.Holdoff}});
        break;
    case TTriggerData::Time:
        // A time trigger gives two blocks side by side, the start and the repetition, with no
        // element around them.
        WriteTime(reply, "time", trigger.TimeData.Start);
        WriteTime(reply, "repetition", trigger.TimeData.Repetition);
        break;
    case TTriggerData::Compound:
        // The operand list becomes a text, which WriteBlock cannot carry. The attribute
        // is_reference is fixed to false here.
        reply << "      <compound is_reference='false'>\n"
              << "        <combine>" << TGetTrigger::CombineText(trigger.CompoundData.Operands) << "</combine>\n"
              << "        <holdoff>" << trigger.CompoundData.Holdoff << "</holdoff>\n"
              << "      </compound>\n";
        break;
    case TTriggerData::SignalFormChange:
        WriteBlock(reply, "signal_form_change",
                   {{"delta", trigger.SignalFormChangeData.Delta},
                    {"holdoff", trigger.SignalFormChangeData.Holdoff}});
        break;
    case TTriggerData::Digital:
        ACommand::LogError(Logger, "Digital trigger is not yet implemented");
        break;
    case TTriggerData::Transient:
        WriteBlock(reply, "transient",
                   {{"level", trigger.TransientData.Level}, {"pretrigger", trigger.TransientData.Pretrigger},
                    {"holdoff", trigger.TransientData.Holdoff}});
        break;
    case TTriggerData::Manual:
        WriteBlock(reply, "manual", {{"holdoff", trigger.ManualData.Holdoff}});
        break;
    // An unknown type is logged and gets no block; the common fields are already in the reply,
    // which remains a success.
    default:
        ACommand::LogError(Logger, "Unknown trigger type, check TRIG_* in pq_protocol.");
        break;
    }
}
}

// Turns the operand codes into text in the order they are stored, operators after their operands.
// The list 4, 7, 4, 9, 0 gives "7 9 AND ": each 4 takes the next entry as a trigger number, and 0
// is the first operator. Every word is followed by a space, the last one too.
std::string TGetTrigger::CombineText(const std::vector<int32_t> &operands)
{
    // The position is the operator's code, so the order must not change.
    static const char *const Operators[] = {"AND ", "NEG ", "OR ", "XOR "};
    std::ostringstream text;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        // Only the low byte is the code: 0x103 counts as 3, "XOR ". The mask also turns a negative
        // entry into 0 to 255, which keeps the table index below from being negative.
        const int code = operands[i] & 0xff;
        if (code < 4) {
            text << Operators[code];
        } else if (code == 4) {
            // An operand code at the very end pushes trigger 0.
            ++i;
            // The trigger number is taken whole, without the mask. The step of i above keeps the
            // loop from reading it again as a code.
            text << (i < operands.size() ? operands[i] : 0) << " ";
        } else {
            // A code above 4 is logged and left out; the rest of the list is still translated.
            LogError(Logger, "Invalid operand specified in compound string");
        }
    }
    return text.str();
}

bool TGetTrigger::Execute(IExecutionContext *context)
{
    // A refused request ends here, before the daemon is asked.
    if (!Authorize(context, CommandId, 1, true))
        return false;
    TTriggerData trigger;
    // By id the daemon sends no id back: the reply shows the one asked for.
    trigger.TriggerHandle = TriggerHandle;
    std::ostringstream reply;
    reply << TCommandReply::Head(TCommand::CommandName(CommandId));
    // The handle has to be set in the record before this call, or a lookup by id would leave the
    // reply without the right one.
    const bool ok = Daemon->ReadTrigger(TriggerHandle, AccessMethod, trigger);
    if (ok) {
        reply << "      <success/>\n"
              << "      <handle>" << trigger.TriggerHandle << "</handle>\n"
              << "      <type>" << trigger.Type << "</type>\n"
              << "      <channel>" << trigger.Channel << "</channel>\n"
              << "      <capability>" << trigger.Capability << "</capability>\n"
              << "      <action>" << trigger.Action << "</action>\n"
              << "      <flags>" << trigger.Flags << "</flags>\n"
              << "      <subindex>\n"
              << "        <value id='0'>" << trigger.SubIndex0 << "</value>\n"
              << "        <value id='1'>" << trigger.SubIndex1 << "</value>\n"
              << "      </subindex>\n";
        WriteTime(reply, "begin", trigger.Begin);
        WriteTime(reply, "end", trigger.End);
        // Comes last, after the fields that every type has.
        WriteTypeBlock(reply, trigger);
    } else {
        // The text comes from the same daemon client that has just failed the read.
        reply << TCommandReply::Failure(6, Daemon->GetErrorString());
    }
    reply << TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply.str());
    // False after a failed read, although a complete reply with the failure was written.
    return ok;
}
