// get_trigger_record_data: the stored trigger events of a measurement, by
// collection, inside each collection's time window; each event shows its
// entity and channel together as entity + 65536 x channel.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTRIGGERRECORDDATA_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTRIGGERRECORDDATA_H

#include "protocol/client/TTriggerRecordListData.h"
#include "protocol/server/xml/commands/ARecordRequestCommand.h"

class TGetTriggerRecordData : public ARecordRequestCommand<TGetTriggerRecordData> {
public:
    static const int CommandId = 41;
    static constexpr const char *LoggerName = "cv2app.protocol.server.xml.commands.get_trigger_record_data";

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TTriggerRecordListData Result;
};

template <>
const TFunctionHashTable<TGetTriggerRecordData>::TEntry TFunctionHashTable<TGetTriggerRecordData>::Table[];

#endif
