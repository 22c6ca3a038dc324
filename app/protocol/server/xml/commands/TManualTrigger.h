// manual_trigger: fires a manual trigger that an earlier request_trigger
// registered, named by its daemon handle or by the collection and entity
// it was stored under in the active measurement. The daemon pushes the
// event to the trigger's own connection, where its event reader stores it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TMANUALTRIGGER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TMANUALTRIGGER_H

#include "protocol/client/TCollectionEntity.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TManualTrigger : public ABaseFunctionHashCommand<TManualTrigger> {
public:
    static const int CommandId = 51;

    void SetHandle(const char *text, int length);
    void SetCollection(const char *text, int length);
    void SetEntity(const char *text, int length);

protected:
    // Leaves the failure id and text alone: a refusal is failure 1.
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TManualTriggerData Data;
};

template <>
const TFunctionHashTable<TManualTrigger>::TEntry TFunctionHashTable<TManualTrigger>::Table[];

#endif
