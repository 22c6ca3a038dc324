// request_trigger: registers triggers in the daemon, each on a connection of
// its own (the daemon pushes the trigger's event ids there), then the
// capabilities they record (their actions) on one more connection, stores
// them and hands every trigger whose events are pushed to an event reader on
// the "client" handler. All or nothing: after any refusal every registered
// trigger and action is released again and nothing is stored or read.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTTRIGGER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTTRIGGER_H

#include <memory>
#include <string>
#include <vector>

#include "protocol/client/TTriggerData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IIECDaemon;

class TRequestTrigger : public ABaseFunctionHashCommand<TRequestTrigger> {
public:
    static const int CommandId = 4;
    // No request grows a trigger or action list past this many records.
    static const int MaximumRecords = 256;
    static const int DefaultBufferSize = 1024;

    void StartTrigger(const char *, int);
    void EndTrigger(const char *, int);
    void StartAction(const char *, int);
    void SetSubIndexId(const char *text, int length);
    void SetTriggerSubIndex(const char *text, int length);
    void SetActionSubIndexIsReference(const char *text, int length);
    void SetActionSubIndex(const char *text, int length);
    void SetCompoundIsReference(const char *text, int length);
    void SetCombine(const char *text, int length);
    void StartTriggerDatabase(const char *, int);
    void SetTriggerStore(const char *text, int length);
    void SetTriggerCollection(const char *text, int length);
    void SetActionChannelIsReference(const char *text, int length);
    void StartActionDatabase(const char *, int);
    void SetActionStore(const char *text, int length);
    void SetActionCollection(const char *text, int length);
    void SetActionFlags(const char *text, int length);
    void SetActionMaximumSamples(const char *text, int length);

    // Setters of plain fields, one per row of the table.
#define TRIGGER_SETTER(name) void name(const char *text, int length);
    TRIGGER_SETTER(SetType) TRIGGER_SETTER(SetChannel) TRIGGER_SETTER(SetCapability) TRIGGER_SETTER(SetNotify)
    TRIGGER_SETTER(SetFlags) TRIGGER_SETTER(SetDsiLevel) TRIGGER_SETTER(SetDsiHysteresis) TRIGGER_SETTER(SetDsiRated)
    TRIGGER_SETTER(SetDsiLimit) TRIGGER_SETTER(SetDsiHoldoff) TRIGGER_SETTER(SetLevelSlope)
    TRIGGER_SETTER(SetLevelAmount) TRIGGER_SETTER(SetLevelHysteresis) TRIGGER_SETTER(SetLevelHoldoff)
    TRIGGER_SETTER(SetSlewDelta) TRIGGER_SETTER(SetSlewHoldoff) TRIGGER_SETTER(SetPhaseDphi)
    TRIGGER_SETTER(SetPhaseHoldoff) TRIGGER_SETTER(SetFormDelta) TRIGGER_SETTER(SetFormHoldoff)
    TRIGGER_SETTER(SetChangeDelta) TRIGGER_SETTER(SetChangeHoldoff) TRIGGER_SETTER(SetTimeSeconds)
    TRIGGER_SETTER(SetTimeNanoseconds) TRIGGER_SETTER(SetRepetitionSeconds) TRIGGER_SETTER(SetRepetitionNanoseconds)
    TRIGGER_SETTER(SetTransientLevel) TRIGGER_SETTER(SetTransientPretrigger) TRIGGER_SETTER(SetTransientHoldoff)
    TRIGGER_SETTER(SetManualHoldoff) TRIGGER_SETTER(SetCompoundHoldoff) TRIGGER_SETTER(SetEntity)
    TRIGGER_SETTER(SetBeginSeconds) TRIGGER_SETTER(SetBeginNanoseconds) TRIGGER_SETTER(SetEndSeconds)
    TRIGGER_SETTER(SetEndNanoseconds) TRIGGER_SETTER(SetActionType) TRIGGER_SETTER(SetActionChannel)
    TRIGGER_SETTER(SetActionFreeInterval) TRIGGER_SETTER(SetActionFreeStart) TRIGGER_SETTER(SetActionBufferSize)
    TRIGGER_SETTER(SetActionBufferTime) TRIGGER_SETTER(SetPretriggerSeconds) TRIGGER_SETTER(SetPretriggerNanoseconds)
    TRIGGER_SETTER(SetPosttriggerSeconds) TRIGGER_SETTER(SetPosttriggerNanoseconds)
    TRIGGER_SETTER(SetPosttriggerSamples) TRIGGER_SETTER(SetActionEntity)
#undef TRIGGER_SETTER

    const std::vector<TTriggerData> &GetTriggers() const { return Triggers; }

    // The postfix text of a compound trigger as items: 0 AND, 1 NEG, 2 OR,
    // 3 XOR, and 4 followed by a daemon trigger id for an operand (with
    // is_reference the handle of the trigger at that position). Faults are
    // logged; the items read before them stay.
    static void TranslateCompound(TTriggerData &record, const std::vector<TTriggerData> &triggers);
    // Splits in place, independent records before dependent ones, by the
    // two-ended exchange; returns the number of independent records.
    template <typename T, typename Independent>
    static std::size_t Partition(std::vector<T *> &list, Independent independent);

    TTriggerData *CurrentTriggerRecord();
    TTriggerActionData *CurrentActionRecord();

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    // The trigger elements are written by Process itself.
    void WriteReply(IExecutionContext *, std::ostream &) override {}
    int GetCommandId() const override { return CommandId; }

private:
    void SetFault(const std::string &text);
    std::string CheckRequest() const;
    bool RegisterTriggers();
    bool RegisterTriggerGroup(const std::vector<TTriggerData *> &group);
    bool RegisterActions();
    bool RegisterActionGroup(const std::vector<TTriggerActionData *> &group);
    void ResolveActionReferences(TTriggerActionData &action);
    void ReadBufferSizes();
    bool StoreAndStartReaders(IExecutionContext *context);
    void ReleaseAll();
    void WriteTriggerResults(IExecutionContext *context);

    std::vector<TTriggerData> Triggers;
    int CurrentTrigger = -1;
    int CurrentSubIndex = 0;
    int CurrentAction = -1;
    std::unique_ptr<IIECDaemon> ActionDaemon;
    std::string Fault;
};

template <>
const TFunctionHashTable<TRequestTrigger>::TEntry TFunctionHashTable<TRequestTrigger>::Table[];

template <typename T, typename Independent>
std::size_t TRequestTrigger::Partition(std::vector<T *> &list, Independent independent)
{
    std::size_t front = 0;
    std::size_t back = list.size();
    while (front < back) {
        if (independent(*list[front])) {
            ++front;
            continue;
        }
        while (back > front + 1 && !independent(*list[back - 1]))
            --back;
        if (back <= front + 1)
            break;
        std::swap(list[front], list[back - 1]);
        --back;
        ++front;
    }
    return front;
}

#endif
