/*
 * Registers a request's triggers and their capability actions with the daemon, stores them and
 * starts event readers. The XML callbacks fill Triggers through the cursors CurrentTrigger,
 * CurrentAction and CurrentSubIndex, and keep the first bad value in Fault. Process then checks
 * the request, registers triggers, registers actions and stores, in that order, as later steps
 * need the handles of earlier ones. A failure after the check releases the registered handles, and
 * the reply is built from the codes and handles left in the records. Triggers must not grow once
 * registration starts, because pointers to its elements are held.
 */
#include "protocol/server/xml/commands/TRequestTrigger.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/IResponse.h"
#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "handlers/IHandler.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TRemoveMultipleHandlees.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "protocol/client/IIECDaemon.h"

// Paths ending in ^ lead to the Start handlers and the one ending in $ to EndTrigger; these move
// the cursors or mark a database element as present. Paths with @ carry attributes. Both sub index
// ids, the trigger's and the action's, share SetSubIndexId, so they also share one cursor. New
// entries go before the closing null pair.
template <>
const TFunctionHashTable<TRequestTrigger>::TEntry TFunctionHashTable<TRequestTrigger>::Table[] = {
    {"/command/description", &TRequestTrigger::SetDescription},
    {"/command/trigger^", &TRequestTrigger::StartTrigger},
    {"/command/trigger/type", &TRequestTrigger::SetType},
    {"/command/trigger/channel", &TRequestTrigger::SetChannel},
    {"/command/trigger/capability", &TRequestTrigger::SetCapability},
    {"/command/trigger/notify", &TRequestTrigger::SetNotify},
    {"/command/trigger/flags", &TRequestTrigger::SetFlags},
    {"/command/trigger/subindex/value@id", &TRequestTrigger::SetSubIndexId},
    {"/command/trigger/subindex/value", &TRequestTrigger::SetTriggerSubIndex},
    {"/command/trigger/dsi/level", &TRequestTrigger::SetDsiLevel},
    {"/command/trigger/dsi/hysteresis", &TRequestTrigger::SetDsiHysteresis},
    {"/command/trigger/dsi/rated", &TRequestTrigger::SetDsiRated},
    {"/command/trigger/dsi/limit", &TRequestTrigger::SetDsiLimit},
    {"/command/trigger/dsi/holdoff", &TRequestTrigger::SetDsiHoldoff},
    {"/command/trigger/level/slope", &TRequestTrigger::SetLevelSlope},
    {"/command/trigger/level/amount", &TRequestTrigger::SetLevelAmount},
    {"/command/trigger/level/hysteresis", &TRequestTrigger::SetLevelHysteresis},
    {"/command/trigger/level/holdoff", &TRequestTrigger::SetLevelHoldoff},
    {"/command/trigger/slew/delta", &TRequestTrigger::SetSlewDelta},
    {"/command/trigger/slew/holdoff", &TRequestTrigger::SetSlewHoldoff},
    {"/command/trigger/phase/dphi", &TRequestTrigger::SetPhaseDphi},
    {"/command/trigger/phase/holdoff", &TRequestTrigger::SetPhaseHoldoff},
    {"/command/trigger/form/delta", &TRequestTrigger::SetFormDelta},
    {"/command/trigger/form/holdoff", &TRequestTrigger::SetFormHoldoff},
    {"/command/trigger/change/delta", &TRequestTrigger::SetChangeDelta},
    {"/command/trigger/change/holdoff", &TRequestTrigger::SetChangeHoldoff},
    {"/command/trigger/time/seconds", &TRequestTrigger::SetTimeSeconds},
    {"/command/trigger/time/nanoseconds", &TRequestTrigger::SetTimeNanoseconds},
    {"/command/trigger/repetition/seconds", &TRequestTrigger::SetRepetitionSeconds},
    {"/command/trigger/repetition/nanoseconds", &TRequestTrigger::SetRepetitionNanoseconds},
    {"/command/trigger/transient/level", &TRequestTrigger::SetTransientLevel},
    {"/command/trigger/transient/pretrigger", &TRequestTrigger::SetTransientPretrigger},
    {"/command/trigger/transient/holdoff", &TRequestTrigger::SetTransientHoldoff},
    {"/command/trigger/manual/holdoff", &TRequestTrigger::SetManualHoldoff},
    {"/command/trigger/compound@is_reference", &TRequestTrigger::SetCompoundIsReference},
    {"/command/trigger/compound/combine", &TRequestTrigger::SetCombine},
    {"/command/trigger/compound/holdoff", &TRequestTrigger::SetCompoundHoldoff},
    {"/command/trigger/database^", &TRequestTrigger::StartTriggerDatabase},
    {"/command/trigger/database@store", &TRequestTrigger::SetTriggerStore},
    {"/command/trigger/database/collection", &TRequestTrigger::SetTriggerCollection},
    {"/command/trigger/database/entity", &TRequestTrigger::SetEntity},
    {"/command/trigger/begin/seconds", &TRequestTrigger::SetBeginSeconds},
    {"/command/trigger/begin/nanoseconds", &TRequestTrigger::SetBeginNanoseconds},
    {"/command/trigger/end/seconds", &TRequestTrigger::SetEndSeconds},
    {"/command/trigger/end/nanoseconds", &TRequestTrigger::SetEndNanoseconds},
    {"/command/trigger/action/capability^", &TRequestTrigger::StartAction},
    {"/command/trigger$", &TRequestTrigger::EndTrigger},
    {"/command/trigger/action/capability/type", &TRequestTrigger::SetActionType},
    {"/command/trigger/action/capability/channel@is_reference", &TRequestTrigger::SetActionChannelIsReference},
    {"/command/trigger/action/capability/channel", &TRequestTrigger::SetActionChannel},
    {"/command/trigger/action/capability/flags", &TRequestTrigger::SetActionFlags},
    {"/command/trigger/action/capability/subindex/value@id", &TRequestTrigger::SetSubIndexId},
    {"/command/trigger/action/capability/subindex/value@is_reference",
     &TRequestTrigger::SetActionSubIndexIsReference},
    {"/command/trigger/action/capability/subindex/value", &TRequestTrigger::SetActionSubIndex},
    {"/command/trigger/action/capability/free/interval", &TRequestTrigger::SetActionFreeInterval},
    {"/command/trigger/action/capability/free/start", &TRequestTrigger::SetActionFreeStart},
    {"/command/trigger/action/capability/size/samples", &TRequestTrigger::SetActionBufferSize},
    {"/command/trigger/action/capability/size/seconds", &TRequestTrigger::SetActionBufferTime},
    {"/command/trigger/action/capability/database^", &TRequestTrigger::StartActionDatabase},
    {"/command/trigger/action/capability/database@store", &TRequestTrigger::SetActionStore},
    {"/command/trigger/action/capability/database/pretrigger/seconds", &TRequestTrigger::SetPretriggerSeconds},
    {"/command/trigger/action/capability/database/pretrigger/nanoseconds",
     &TRequestTrigger::SetPretriggerNanoseconds},
    {"/command/trigger/action/capability/database/posttrigger/seconds", &TRequestTrigger::SetPosttriggerSeconds},
    {"/command/trigger/action/capability/database/posttrigger/nanoseconds",
     &TRequestTrigger::SetPosttriggerNanoseconds},
    {"/command/trigger/action/capability/database/posttrigger/samples", &TRequestTrigger::SetPosttriggerSamples},
    {"/command/trigger/action/capability/database/collection", &TRequestTrigger::SetActionCollection},
    {"/command/trigger/action/capability/database/entity", &TRequestTrigger::SetActionEntity},
    {"/command/trigger/action/capability/database/max_samples", &TRequestTrigger::SetActionMaximumSamples},
    {nullptr, nullptr},
};

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.request_trigger";
const char *const CountLogger = "cv2app.protocol.server.xml.commands.request_trigger.R";
const int GenericDaemonError = 14;
// Doubles as a marker: WriteTriggerResults compares a record's error text with it to tell a
// trigger that was given back from one that was refused.
const char *const ReleasedText = "Trigger released after a failed request";
// The largest 32-bit second with the last nanosecond of that second. RegisterTriggers puts it in
// place of an end time of zero, so such a trigger has practically no end.
const TTimestamp OpenEnd{2147483647, 999999999};

// Reads into a local first, so a text that is not a number leaves the field as it was.
void ReadInt(const char *text, int length, int32_t &field)
{
    int value = 0;
    if (TextToInt(text, length, &value))
        field = value;
}

void ReadDouble(const char *text, int length, double &field)
{
    double value = 0.0;
    if (TextToDouble(text, length, &value))
        field = value;
}

// The length is compared first because strncmp alone would also accept a longer text that begins
// with yes. The match is exact: "Yes" or " yes" counts as not yes, so a reference flag is set by
// the plain word alone.
bool IsYes(const char *text, int length)
{
    return length == 3 && std::strncmp(text, "yes", 3) == 0;
}

// Used for the store attributes, where the default leans the other way: whatever is not exactly
// "no" means that the record is stored.
bool IsNo(const char *text, int length)
{
    return length == 2 && std::strncmp(text, "no", 2) == 0;
}

// Accepts positions 0 to count - 1. With three records 0, 1 and 2 pass while -1 and 3 fail; with
// none, every position fails.
bool NamesRecord(int32_t position, std::size_t count)
{
    return position >= 0 && static_cast<std::size_t>(position) < count;
}

// One token of a combine text: an operand number or an operator word.
// Mirrors TranslateCompound's reading so that a check sees what it will see.
enum class TTokenKind { Operand, Operator, UnknownOperator, Blank, End };

// Reads one token from position on and moves position past it. number is written for operands and
// word for operators, known or not; otherwise they keep their old content. For "4 5 AND" the calls
// give operand 4, operand 5, operator AND, then End, with position at 1, 3, 7 and 7.
TTokenKind NextToken(const std::string &combine, std::size_t &position, unsigned long &number, std::string &word)
{
    if (position >= combine.size())
        return TTokenKind::End;
    const char *start = combine.c_str() + position;
    char *stop = nullptr;
    errno = 0;
    // strtoul would take a sign; an operand is a plain unsigned number.
    const char *first = start;
    while (*first != '\0' && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    // The digit test decides the kind before any conversion, so "-3" is taken as an unknown
    // operator word and not as a number. An operand ends at its first non-digit: "12AND" gives
    // operand 12 and then operator AND.
    if (std::isdigit(static_cast<unsigned char>(*first))) {
        number = std::strtoul(start, &stop, 10);
        position = static_cast<std::size_t>(stop - combine.c_str());
        return TTokenKind::Operand;
    }
    // Whitespace with nothing after it is told apart from a clean end. Position jumps to the end,
    // so a further call would return End.
    if (*first == '\0') {
        position = combine.size();
        return TTokenKind::Blank;
    }
    const char *end = first;
    while (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    word.assign(first, static_cast<std::size_t>(end - first));
    position = static_cast<std::size_t>(end - combine.c_str());
    if (word == "AND" || word == "NEG" || word == "OR" || word == "XOR")
        return TTokenKind::Operator;
    return TTokenKind::UnknownOperator;
}

// Expects a word that NextToken classed as an operator. The last return therefore stands for XOR
// and needs no test; a fifth operator has to be added both here and in NextToken.
int32_t OperatorCode(const std::string &word)
{
    if (word == "AND")
        return 0;
    if (word == "NEG")
        return 1;
    if (word == "OR")
        return 2;
    return 3;
}
}

// Keeps the first fault, which is the one CheckRequest reports; later ones are dropped because
// they may merely follow from it.
void TRequestTrigger::SetFault(const std::string &text)
{
    if (Fault.empty())
        Fault = text;
}

// Creates the record when its first field arrives, since StartTrigger only moves the cursor. Null
// means the cursor is outside the allowed range, and the setters then ignore their text. The
// pointer holds until Triggers grows again, so callers use it at once and do not keep it.
TTriggerData *TRequestTrigger::CurrentTriggerRecord()
{
    if (CurrentTrigger < 0 || CurrentTrigger >= MaximumRecords)
        return nullptr;
    if (Triggers.size() <= static_cast<std::size_t>(CurrentTrigger))
        Triggers.resize(static_cast<std::size_t>(CurrentTrigger) + 1);
    return &Triggers[static_cast<std::size_t>(CurrentTrigger)];
}

// Goes through CurrentTriggerRecord, so asking for an action can also create its trigger. Actions
// are numbered within their trigger, and the pointer is as short-lived as the trigger's: growth of
// either list ends it.
TTriggerActionData *TRequestTrigger::CurrentActionRecord()
{
    TTriggerData *trigger = CurrentTriggerRecord();
    if (trigger == nullptr || CurrentAction < 0 || CurrentAction >= MaximumRecords)
        return nullptr;
    if (trigger->Actions.size() <= static_cast<std::size_t>(CurrentAction))
        trigger->Actions.resize(static_cast<std::size_t>(CurrentAction) + 1);
    return &trigger->Actions[static_cast<std::size_t>(CurrentAction)];
}

void TRequestTrigger::StartTrigger(const char *, int)
{
    // Past the limit the cursor stays on the last record. The surplus trigger's fields then
    // overwrite that record, which does no harm because the fault makes Process stop before
    // anything is registered.
    if (CurrentTrigger + 1 >= MaximumRecords) {
        SetFault("More than 256 triggers in one request");
        return;
    }
    ++CurrentTrigger;
}

void TRequestTrigger::EndTrigger(const char *, int)
{
    // Puts the action cursor back before the first, so that the next trigger's first action gets
    // position 0. Without this it would continue the count of the trigger before it.
    CurrentAction = -1;
}

void TRequestTrigger::StartAction(const char *, int)
{
    // The limit holds per trigger, as EndTrigger resets the count. As with triggers, the cursor
    // stays where it is and the fault stops the request later.
    if (CurrentAction + 1 >= MaximumRecords) {
        SetFault("More than 256 actions in one trigger");
        return;
    }
    ++CurrentAction;
}

void TRequestTrigger::SetSubIndexId(const char *text, int length)
{
    int value = 0;
    // Three outcomes: 0 and 1 are used as they are, 2 to 255 are logged and treated as 0, and
    // anything else is a fault. So "7" selects sub index 0, while "300", "-1" or "abc" refuses the
    // whole request.
    if (!TextToInt(text, length, &value) || value < 0 || value > 255) {
        SetFault("Invalid sub index id: " + std::string(text, static_cast<std::string::size_type>(length)));
        return;
    }
    if (value > 1) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "Only 0 and 1 values are accepted as id's for sub index values. Using number 0 instead!";
        });
        value = 0;
    }
    // This cursor is not reset between elements, triggers or actions, so an id has to be read
    // before the value or attribute that it selects.
    CurrentSubIndex = value;
}

// Defines one setter that passes the text to the given reader for one field of the current
// trigger. The record is looked up on each call, so no pointer outlives a growth of Triggers. With
// the cursor out of range the text is ignored.
#define TRIGGER_FIELD(setter, reader, field)                                                                       \
    void TRequestTrigger::setter(const char *text, int length)                                                     \
    {                                                                                                              \
        if (TTriggerData *record = CurrentTriggerRecord())                                                         \
            reader(text, length, record->field);                                                                   \
    }

// Each line pairs a setter with a field, and the reader must match the field's type because it
// takes the field by reference. SetNotify fills Action, whose bits later decide in
// StoreAndStartReaders whether the trigger gets an event reader.
TRIGGER_FIELD(SetType, ReadInt, Type)
TRIGGER_FIELD(SetChannel, ReadInt, Channel)
TRIGGER_FIELD(SetCapability, ReadInt, Capability)
TRIGGER_FIELD(SetNotify, ReadInt, Action)
TRIGGER_FIELD(SetFlags, ReadInt, Flags)
TRIGGER_FIELD(SetDsiLevel, ReadDouble, DsiData.Level)
TRIGGER_FIELD(SetDsiHysteresis, ReadDouble, DsiData.Hysteresis)
TRIGGER_FIELD(SetDsiRated, ReadDouble, DsiData.Rated)
TRIGGER_FIELD(SetDsiLimit, ReadDouble, DsiData.Limit)
TRIGGER_FIELD(SetDsiHoldoff, ReadDouble, DsiData.Holdoff)
TRIGGER_FIELD(SetLevelSlope, ReadInt, LevelData.Slope)
TRIGGER_FIELD(SetLevelAmount, ReadDouble, LevelData.Amount)
TRIGGER_FIELD(SetLevelHysteresis, ReadDouble, LevelData.Hysteresis)
TRIGGER_FIELD(SetLevelHoldoff, ReadDouble, LevelData.Holdoff)
TRIGGER_FIELD(SetSlewDelta, ReadDouble, SlewRateData.Delta)
TRIGGER_FIELD(SetSlewHoldoff, ReadDouble, SlewRateData.Holdoff)
TRIGGER_FIELD(SetPhaseDphi, ReadDouble, PhaseData.Delta)
TRIGGER_FIELD(SetPhaseHoldoff, ReadDouble, PhaseData.Holdoff)
TRIGGER_FIELD(SetFormDelta, ReadDouble, SignalFormData.Delta)
TRIGGER_FIELD(SetFormHoldoff, ReadDouble, SignalFormData.Holdoff)
TRIGGER_FIELD(SetChangeDelta, ReadDouble, SignalFormChangeData.Delta)
TRIGGER_FIELD(SetChangeHoldoff, ReadDouble, SignalFormChangeData.Holdoff)
TRIGGER_FIELD(SetTimeSeconds, ReadInt, TimeData.Start.Seconds)
TRIGGER_FIELD(SetTimeNanoseconds, ReadInt, TimeData.Start.Nanoseconds)
TRIGGER_FIELD(SetRepetitionSeconds, ReadInt, TimeData.Repetition.Seconds)
TRIGGER_FIELD(SetRepetitionNanoseconds, ReadInt, TimeData.Repetition.Nanoseconds)
TRIGGER_FIELD(SetTransientLevel, ReadDouble, TransientData.Level)
TRIGGER_FIELD(SetTransientPretrigger, ReadDouble, TransientData.Pretrigger)
TRIGGER_FIELD(SetTransientHoldoff, ReadDouble, TransientData.Holdoff)
TRIGGER_FIELD(SetManualHoldoff, ReadDouble, ManualData.Holdoff)
TRIGGER_FIELD(SetCompoundHoldoff, ReadDouble, CompoundData.Holdoff)
TRIGGER_FIELD(SetEntity, ReadInt, Entity)
TRIGGER_FIELD(SetBeginSeconds, ReadInt, Begin.Seconds)
TRIGGER_FIELD(SetBeginNanoseconds, ReadInt, Begin.Nanoseconds)
TRIGGER_FIELD(SetEndSeconds, ReadInt, End.Seconds)
TRIGGER_FIELD(SetEndNanoseconds, ReadInt, End.Nanoseconds)

#define ACTION_FIELD(setter, reader, field)                                                                        \
    void TRequestTrigger::setter(const char *text, int length)                                                     \
    {                                                                                                              \
        if (TTriggerActionData *action = CurrentActionRecord())                                                    \
            reader(text, length, action->field);                                                                   \
    }

ACTION_FIELD(SetActionType, ReadInt, Type)
ACTION_FIELD(SetActionChannel, ReadInt, Channel)
ACTION_FIELD(SetActionFreeInterval, ReadInt, FreeInterval)
ACTION_FIELD(SetActionFreeStart, ReadInt, FreeStart)
ACTION_FIELD(SetActionBufferSize, ReadInt, BufferSize)
ACTION_FIELD(SetActionBufferTime, ReadInt, BufferTime)
ACTION_FIELD(SetPretriggerSeconds, ReadInt, Pretrigger.Seconds)
ACTION_FIELD(SetPretriggerNanoseconds, ReadInt, Pretrigger.Nanoseconds)
ACTION_FIELD(SetPosttriggerSeconds, ReadInt, Posttrigger.Seconds)
ACTION_FIELD(SetPosttriggerNanoseconds, ReadInt, Posttrigger.Nanoseconds)
ACTION_FIELD(SetPosttriggerSamples, ReadInt, PosttriggerSamples)
ACTION_FIELD(SetActionEntity, ReadInt, Entity)

void TRequestTrigger::SetActionFlags(const char *text, int length)
{
    // ReadInt takes a signed field, so the flags are read through an unsigned local, which is
    // copied only after a successful read.
    unsigned int value = 0;
    TTriggerActionData *action = CurrentActionRecord();
    if (action != nullptr && TextToUnsigned(text, length, &value))
        action->Flags = value;
}

void TRequestTrigger::SetActionMaximumSamples(const char *text, int length)
{
    unsigned int value = 0;
    TTriggerActionData *action = CurrentActionRecord();
    // The null test comes first, so without a current action the text is not even parsed.
    if (action != nullptr && TextToUnsigned(text, length, &value))
        action->MaximumSamples = value;
}

void TRequestTrigger::SetTriggerSubIndex(const char *text, int length)
{
    // The conditional yields the field itself, not a copy, so ReadInt writes straight into
    // SubIndex0 or SubIndex1. The choice was made by the id attribute read before.
    if (TTriggerData *record = CurrentTriggerRecord())
        ReadInt(text, length, CurrentSubIndex == 0 ? record->SubIndex0 : record->SubIndex1);
}

void TRequestTrigger::SetActionSubIndexIsReference(const char *text, int length)
{
    // Marks the same sub index that the id attribute selected. The value stored next to it is then
    // a position among the trigger's actions, until ResolveActionReferences replaces it with a
    // handle.
    if (TTriggerActionData *action = CurrentActionRecord())
        (CurrentSubIndex == 0 ? action->SubIndex0IsReference : action->SubIndex1IsReference) = IsYes(text, length);
}

void TRequestTrigger::SetActionSubIndex(const char *text, int length)
{
    if (TTriggerActionData *action = CurrentActionRecord())
        ReadInt(text, length, CurrentSubIndex == 0 ? action->SubIndex0 : action->SubIndex1);
}

void TRequestTrigger::SetCompoundIsReference(const char *text, int length)
{
    if (TTriggerData *record = CurrentTriggerRecord())
        record->CompoundData.IsReference = IsYes(text, length);
}

void TRequestTrigger::SetCombine(const char *text, int length)
{
    // The text is kept raw, as its operands may be positions of triggers that have no handle yet.
    // TranslateCompound turns it into codes after the independent triggers are registered.
    if (TTriggerData *record = CurrentTriggerRecord())
        record->CompoundData.Expression.assign(text, static_cast<std::string::size_type>(length));
}

void TRequestTrigger::StartTriggerDatabase(const char *, int)
{
    // The presence of the element alone sets DatabaseFlag, even when the element is empty. Storage
    // of the trigger, and its event reader, depend on this flag.
    if (TTriggerData *record = CurrentTriggerRecord())
        record->DatabaseFlag = true;
}

void TRequestTrigger::SetTriggerStore(const char *text, int length)
{
    // Independent of DatabaseFlag: this attribute sets Store only, and any text other than "no"
    // gives true.
    if (TTriggerData *record = CurrentTriggerRecord())
        record->Store = !IsNo(text, length);
}

void TRequestTrigger::SetTriggerCollection(const char *text, int length)
{
    if (TTriggerData *record = CurrentTriggerRecord())
        record->Collection.assign(text, static_cast<std::string::size_type>(length));
}

void TRequestTrigger::SetActionChannelIsReference(const char *text, int length)
{
    if (TTriggerActionData *action = CurrentActionRecord())
        action->ChannelIsReference = IsYes(text, length);
}

void TRequestTrigger::StartActionDatabase(const char *, int)
{
    if (TTriggerActionData *action = CurrentActionRecord())
        action->DatabaseFlag = true;
}

void TRequestTrigger::SetActionStore(const char *text, int length)
{
    if (TTriggerActionData *action = CurrentActionRecord())
        action->Store = !IsNo(text, length);
}

void TRequestTrigger::SetActionCollection(const char *text, int length)
{
    if (TTriggerActionData *action = CurrentActionRecord())
        action->Collection.assign(text, static_cast<std::string::size_type>(length));
}

// Encodes the expression as a flat list: an operand becomes 4 followed by its value, an operator
// becomes its single code. With references, triggers 0 and 1 holding handles 17 and 18, "0 1 AND"
// becomes 4, 17, 4, 18, 0. It appends to Operands, so it must run once per record.
void TRequestTrigger::TranslateCompound(TTriggerData &record, const std::vector<TTriggerData> &triggers)
{
    const std::string &combine = record.CompoundData.Expression;
    std::size_t position = 0;
    unsigned long number = 0;
    std::string word;
    for (;;) {
        switch (NextToken(combine, position, number, word)) {
        case TTokenKind::End:
            return;
        case TTokenKind::Operand: {
            int32_t operand = static_cast<int32_t>(number);
            // With references, the number is a position in the request and is replaced by the
            // handle registered there; otherwise it is already a handle and goes in as given.
            if (record.CompoundData.IsReference)
                // Positions were checked before anything was registered.
                operand = number < triggers.size() ? triggers[number].TriggerHandle : 0;
            record.CompoundData.Operands.push_back(4);
            record.CompoundData.Operands.push_back(operand);
            break;
        }
        case TTokenKind::Operator:
            record.CompoundData.Operands.push_back(OperatorCode(word));
            break;
        case TTokenKind::UnknownOperator:
            TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
                out << "\033[35m" << "Unknown operator in compound string parsing" << "\033[0;39m";
            });
            return;
        // A blank after the last token, as in "0 1 AND ", lands here. It is logged and ends the
        // reading; the codes gathered so far remain in Operands.
        case TTokenKind::Blank:
            TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
                out << "\033[35m" << "Unknown error in compound string parsing" << "\033[0;39m";
            });
            return;
        }
    }
}

// Runs before the first daemon call and returns the first problem found, or an empty text. The
// later steps index Triggers and Actions with the request's own numbers, so the bounds have to be
// proved here.
std::string TRequestTrigger::CheckRequest() const
{
    if (!Fault.empty())
        return Fault;
    for (std::size_t i = 0; i < Triggers.size(); ++i) {
        const TTriggerData &record = Triggers[i];
        const std::string which = "Trigger " + std::to_string(i);
        if (record.Type == TTriggerData::Compound && record.CompoundData.IsReference) {
            const std::string &combine = record.CompoundData.Expression;
            std::size_t position = 0;
            unsigned long number = 0;
            std::string word;
            // Uses the tokenizer of TranslateCompound and stops at the same tokens, so each
            // operand that will be looked up there is checked here. In a request with three
            // triggers "0 2 AND" passes and "0 3 AND" is refused for its 3.
            for (TTokenKind kind; (kind = NextToken(combine, position, number, word)) == TTokenKind::Operand ||
                                  kind == TTokenKind::Operator;) {
                if (kind == TTokenKind::Operand && number >= Triggers.size())
                    return which + ": compound operand " + std::to_string(number) + " names no trigger";
            }
        }
        const std::size_t actions = record.Actions.size();
        // Action references are positions among the actions of the same trigger, not of the
        // request, so the bound is this trigger's own count. A field that is not marked as a
        // reference may hold any number.
        for (std::size_t j = 0; j < actions; ++j) {
            const TTriggerActionData &action = record.Actions[j];
            const std::string what = which + ", action " + std::to_string(j);
            if (action.ChannelIsReference && !NamesRecord(action.Channel, actions))
                return what + ": channel reference " + std::to_string(action.Channel) + " names no action";
            if (action.SubIndex0IsReference && !NamesRecord(action.SubIndex0, actions))
                return what + ": sub index 0 reference " + std::to_string(action.SubIndex0) + " names no action";
            if (action.SubIndex1IsReference && !NamesRecord(action.SubIndex1, actions))
                return what + ": sub index 1 reference " + std::to_string(action.SubIndex1) + " names no action";
        }
    }
    return std::string();
}

// Works in two passes: all requests go out first, then the replies are collected, so the daemon
// can work on the whole group while the client waits. Returns false if one registration failed,
// but handles the others to the end.
bool TRequestTrigger::RegisterTriggerGroup(const std::vector<TTriggerData *> &group)
{
    for (TTriggerData *record : group) {
        record->Daemon.reset(TConfiguration::Instance()->CreateIECDaemon());
        if (!record->Daemon->RequestRegisterTrigger(*record)) {
            // The client's own text: its reply is never read.
            record->ErrorCode = GenericDaemonError;
            record->ErrorText = record->Daemon->GetErrorString();
            // Closes the connection on which the request failed. The non-zero ErrorCode set above
            // keeps the second pass from using the null pointer.
            record->Daemon.reset();
        }
    }
    // Every reply is read, also after a refusal: each trigger has its own
    // connection, and a handle that is known can be released again.
    bool ok = true;
    for (TTriggerData *record : group) {
        int handle = 0;
        // The test of ErrorCode must stay on the left: a record whose request was not sent has no
        // Daemon any more.
        if (record->ErrorCode == 0 && record->Daemon->FinishRegisterTrigger(handle)) {
            record->TriggerHandle = handle;
            continue;
        }
        // An error of the first pass already has its text; only a refusal found while reading the
        // reply is filled in here.
        if (record->ErrorCode == 0) {
            record->ErrorCode = GenericDaemonError;
            record->ErrorText = record->Daemon->GetErrorString();
        }
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "\033[35m" << "Could not register item, ZAVI error: " << record->ErrorText << "\033[0;39m";
        });
        ok = false;
    }
    return ok;
}

bool TRequestTrigger::RegisterTriggers()
{
    // The list holds pointers, so ordering it by dependency leaves Triggers itself in request
    // order. Compound operands and the ids in the reply are positions in that order.
    std::vector<TTriggerData *> list;
    for (TTriggerData &record : Triggers) {
        if (record.End.Seconds == 0 && record.End.Nanoseconds == 0)
            record.End = OpenEnd;
        list.push_back(&record);
    }
    // Compound triggers go last because they are built from handles of others. The returned count
    // is the border: entries before it are registered first, the rest second.
    const std::size_t independent =
        Partition(list, [](const TTriggerData &record) { return record.Type != TTriggerData::Compound; });
    TLog::To(CountLogger, TLog::DEBUG, [&](std::ostream &out) {
        out << "\033[0;39m" << "\033[32m" << "Independent: " << independent
            << ", Dependent: " << list.size() - independent << ", Total: " << Triggers.size() << "\033[0;39m";
    });
    const std::vector<TTriggerData *> first(list.begin(), list.begin() + static_cast<long>(independent));
    const std::vector<TTriggerData *> second(list.begin() + static_cast<long>(independent), list.end());
    // After a failure the compound triggers are not sent at all. They keep handle 0 and no error
    // code, which the reply shows as not registered.
    if (!RegisterTriggerGroup(first))
        return false;
    // Has to stand between the two groups: the first one supplies the handles, and the second
    // sends the Operands made from them.
    for (TTriggerData *record : second)
        TranslateCompound(*record, Triggers);
    return RegisterTriggerGroup(second);
}

// All actions share ActionDaemon, unlike triggers, which have one connection each. Replies are
// matched to actions by order alone, so both loops must walk the group in the same sequence and
// each reply must be read.
bool TRequestTrigger::RegisterActionGroup(const std::vector<TTriggerActionData *> &group)
{
    for (TTriggerActionData *action : group)
        ActionDaemon->RequestRegisterCapability(*action);
    // The daemon answers every request in order: the replies after a
    // refusal are read too, so that their handles can be released.
    bool ok = true;
    for (TTriggerActionData *action : group) {
        int handle = 0;
        if (ActionDaemon->FinishRegisterCapability(handle)) {
            action->Handle = handle;
            action->ErrorCode = 0;
            continue;
        }
        action->ErrorCode = GenericDaemonError;
        action->ErrorText = ActionDaemon->GetErrorString();
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "\033[35m" << "Could not register item, ZAVI error: " << action->ErrorText << "\033[0;39m";
        });
        // The refusal is the owner's: the reply names triggers only.
        if (ok && action->Owner->ErrorCode == 0) {
            // Taken from the group's first refusal only, and an error the trigger already has is
            // not overwritten. WriteTriggerResults thereby shows the cause at the trigger whose
            // action was refused.
            action->Owner->ErrorCode = GenericDaemonError;
            action->Owner->ErrorText = action->ErrorText;
        }
        ok = false;
    }
    return ok;
}

// Replaces positions by handles in place. If Channel is 0 and sibling 0 was registered as 21,
// Channel becomes 21. It must run once per action, after the siblings it names are registered; a
// second run would take the handle for a position.
void TRequestTrigger::ResolveActionReferences(TTriggerActionData &action)
{
    // Positions were checked against the owner's actions before anything
    // was registered.
    const std::vector<TTriggerActionData> &siblings = action.Owner->Actions;
    if (action.ChannelIsReference)
        action.Channel = siblings[static_cast<std::size_t>(action.Channel)].Handle;
    if (action.SubIndex0IsReference)
        action.SubIndex0 = siblings[static_cast<std::size_t>(action.SubIndex0)].Handle;
    if (action.SubIndex1IsReference)
        action.SubIndex1 = siblings[static_cast<std::size_t>(action.SubIndex1)].Handle;
}

// Fills SamplesToRead for each action with a database element by asking the daemon for the
// registered capability. It needs the handles and an open ActionDaemon, hence its place at the end
// of RegisterActions, before Process closes that connection.
void TRequestTrigger::ReadBufferSizes()
{
    for (TTriggerData &record : Triggers)
        for (TTriggerActionData &action : record.Actions) {
            if (!action.DatabaseFlag)
                continue;
            TCapabilityData registered;
            if (!ActionDaemon->ReadCapability(action.Handle, 4, registered)) {
                TLog::To(Logger, TLog::WARN, [](std::ostream &out) {
                    out << "\033[36m" << "Unable to get capability credentials, using default size: "
                        << DefaultBufferSize << "\033[0;39m";
                });
                // A failed query does not fail the request; the action goes on with the default
                // size. The same holds below for a reported size of zero, which would mean reading
                // nothing.
                action.SamplesToRead = DefaultBufferSize;
            } else if (registered.BufferSize == 0) {
                TLog::To(Logger, TLog::WARN, [](std::ostream &out) {
                    out << "\033[36m" << "Got zero buffer size, using default size: " << DefaultBufferSize
                        << "\033[0;39m";
                });
                action.SamplesToRead = DefaultBufferSize;
            } else {
                action.SamplesToRead = registered.BufferSize;
            }
        }
}

bool TRequestTrigger::RegisterActions()
{
    std::vector<TTriggerActionData *> list;
    for (TTriggerData &record : Triggers)
        for (TTriggerActionData &action : record.Actions) {
            // Owner points into Triggers and is used by the registration and by
            // ResolveActionReferences. It is set here, when the request is complete and the vector
            // no longer grows.
            action.Owner = &record;
            list.push_back(&action);
        }
    // A request without actions succeeds without opening a further connection.
    if (list.empty())
        return true;
    // Not the first trigger's connection: the daemon pushes that trigger's
    // event ids there, and no registration reply may reach its reader.
    ActionDaemon.reset(TConfiguration::Instance()->CreateIECDaemon());
    // As with the triggers, pointers are ordered and not the actions, so the positions that
    // references use remain valid. The actions of all triggers are mixed in one list.
    const std::size_t independent =
        Partition(list, [](const TTriggerActionData &action) { return action.IsIndependent(); });
    TLog::To(CountLogger, TLog::DEBUG, [&](std::ostream &out) {
        out << "\033[0;39m" << "\033[32m" << "Independent: " << independent
            << ", Dependent: " << list.size() - independent << ", Total: " << list.size() << "\033[0;39m";
    });
    const std::vector<TTriggerActionData *> first(list.begin(), list.begin() + static_cast<long>(independent));
    const std::vector<TTriggerActionData *> second(list.begin() + static_cast<long>(independent), list.end());
    if (!RegisterActionGroup(first))
        return false;
    // The first group's handles are known now and the second group is not yet sent, the only point
    // at which the references can be filled in.
    for (TTriggerActionData *action : second)
        ResolveActionReferences(*action);
    if (!RegisterActionGroup(second))
        return false;
    ReadBufferSizes();
    return true;
}

// Returns true when there is nothing to store or when everything was stored and each reader
// accepted. On false no reader started here is meant to remain, and Process then releases the
// handles.
bool TRequestTrigger::StoreAndStartReaders(IExecutionContext *context)
{
    bool stored = false;
    for (const TTriggerData &record : Triggers) {
        // A trigger or an action counts if it has a database element and a handle. One such record
        // is enough to store the request.
        stored = stored || (record.DatabaseFlag && record.TriggerHandle != 0);
        for (const TTriggerActionData &action : record.Actions)
            stored = stored || (action.DatabaseFlag && action.Handle != 0);
    }
    if (!stored) {
        // Without storage no reader will take over the trigger connections, so they are closed
        // here.
        for (TTriggerData &record : Triggers)
            record.Daemon.reset();
        return true;
    }
    bool reading = false;
    // A reader is needed if Action has at least one of the bits 2 and 4: 1 & 6 is 0 and gives
    // none, while 2, 3, 4 and 6 give a non-zero result. The loop below repeats this condition, and
    // both must change together.
    for (const TTriggerData &record : Triggers)
        reading = reading || (record.TriggerHandle != 0 && record.DatabaseFlag && (record.Action & 6) != 0);
    IHandler *handler = TConfiguration::Instance()->GetHandler("client");
    // A null handler matters only if a reader is needed; a request that merely stores its triggers
    // goes on without one.
    if (reading && handler == nullptr) {
        // Checked before anything is stored: no row may stay without its reader.
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "No \"client\" handler for the event readers"; });
        return false;
    }
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    if (database == nullptr ||
        !database->StoreTriggers(Triggers, context->GetMeasurementName(), context->GetMeasurementVersion())) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Unable to store the triggers"; });
        return false;
    }
    // Handles of the readers accepted so far, kept so that they can be removed if a later one is
    // turned down.
    std::vector<int> started;
    for (TTriggerData &record : Triggers) {
        if (record.TriggerHandle == 0 || !record.DatabaseFlag || (record.Action & 6) == 0) {
            // No reader will use this trigger's connection, so it is closed while the trigger
            // itself remains registered.
            record.Daemon.reset();
            continue;
        }
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << "\033[0;39m" << "Trigger action data size: " << record.Actions.size() << "\033[0;39m";
        });
        bool accepted = false;
        if (handler != nullptr) {
            // The reader is built from the record while Daemon is still set, so this must come
            // before the reset below.
            TAddHandlee addition(new TTriggerEventReaderHandlee(record));
            accepted = handler->ExecuteCommand(&addition);
        }
        // The reader holds its own share of the connection.
        record.Daemon.reset();
        if (!accepted) {
            TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "The event reader was not accepted"; });
            if (handler != nullptr && !started.empty()) {
                // Earlier readers are taken away before their rows are deleted and before Process
                // releases the handles they work with.
                TRemoveMultipleHandlees removal(&started);
                handler->ExecuteCommand(&removal);
            }
            // The rows would name handles that are released next.
            if (!database->DeleteTriggers(Triggers))
                TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                    out << "Unable to delete the stored triggers: " << database->GetLastError();
                });
            return false;
        }
        // Added only after acceptance, so the removal list does not name the reader that was
        // turned down.
        started.push_back(record.TriggerHandle);
    }
    return true;
}

// Undoes registration after a failure at any stage, so it must cope with records that have no
// handle, a handle or an error. It opens a connection of its own, because ActionDaemon is already
// closed and the trigger connections carry events.
void TRequestTrigger::ReleaseAll()
{
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    auto release = [&](int32_t &handle) {
        if (handle == 0)
            return;
        if (!daemon->ReleaseResource(handle))
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                out << "Unable to release resource " << handle << ": " << daemon->GetErrorString();
            });
        // Cleared even if the release failed: it is logged and not tried again, and the reply
        // cannot offer a handle that was given up.
        handle = 0;
    };
    // Actions first: a trigger goes after the capabilities it records.
    for (TTriggerData &record : Triggers)
        for (TTriggerActionData &action : record.Actions)
            release(action.Handle);
    for (TTriggerData &record : Triggers) {
        // The trigger's connection is dropped first, also for a trigger without a handle, where it
        // may still be open.
        record.Daemon.reset();
        if (record.TriggerHandle == 0)
            continue;
        release(record.TriggerHandle);
        // Only triggers without an error of their own get the released text. One that carries the
        // refusal of its action keeps that cause for the reply.
        if (record.ErrorCode == 0) {
            record.ErrorCode = GenericDaemonError;
            record.ErrorText = ReleasedText;
        }
    }
}

// Writes one element per trigger, with its position in the request as id. If trigger 0 was
// released, 1 refused and 2 released, the reply lists 0 with the released text and 1 with the
// daemon's text, then ends; 2 does not appear.
void TRequestTrigger::WriteTriggerResults(IExecutionContext *context)
{
    std::ostringstream reply;
    for (std::size_t i = 0; i < Triggers.size(); ++i) {
        const TTriggerData &record = Triggers[i];
        reply << "      <trigger id='" << i << "'>\n";
        // Both conditions are needed: a trigger that was never sent has no error code, yet its
        // handle is 0.
        if (record.ErrorCode == 0 && record.TriggerHandle != 0) {
            reply << "        <success/>\n"
                  << "        <handle>" << record.TriggerHandle << "</handle>\n"
                  << "      </trigger>\n";
            continue;
        }
        const bool released = record.ErrorCode != 0 && record.ErrorText == ReleasedText;
        const int code = record.ErrorCode != 0 ? record.ErrorCode : GenericDaemonError;
        const std::string text = record.ErrorCode != 0 ? record.ErrorText : "Trigger not registered";
        // The text may come from the daemon, so it is escaped to keep characters such as < and &
        // from breaking the reply.
        reply << "        <failure id='" << code << "'>" << XmlEscaped(text) << "</failure>\n"
              << "      </trigger>\n";
        // The list ends at the first refused trigger; released ones and
        // ones never registered before it are listed as failures.
        if (record.ErrorCode != 0 && !released)
            break;
    }
    context->GetResponseInterface()->Write(reply.str());
}

// Returns true only if registration, storage and readers all succeeded. The error code parameter
// is left alone; a refused registration is reported per trigger in the reply.
bool TRequestTrigger::Process(IExecutionContext *context, int &, std::string &text)
{
    const std::string fault = CheckRequest();
    if (!fault.empty()) {
        // Nothing is registered yet, so there is nothing to release, and the fault text stands in
        // for the list of triggers.
        text = fault;
        return false;
    }
    // The && keeps actions from being registered after a trigger failed; their triggers are about
    // to be released.
    bool ok = RegisterTriggers() && RegisterActions();
    // Closed on success and failure alike, once the buffer sizes are read; no later step uses this
    // connection.
    ActionDaemon.reset();
    ok = ok && StoreAndStartReaders(context);
    if (!ok)
        ReleaseAll();
    // Comes after ReleaseAll, which sets the codes and clears the handles that the reply is made
    // from. Written earlier, it would report success for triggers that are then released.
    WriteTriggerResults(context);
    return ok;
}
