// register_interconnection_table: collects the channel masks, the channel
// count, the offsets and the matrix of a request and hands the daemon the
// table in one request.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREGISTERINTERCONNECTIONTABLE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREGISTERINTERCONNECTIONTABLE_H

#include <string>
#include <vector>

#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TRegisterInterconnectionTable : public ABaseFunctionHashCommand<TRegisterInterconnectionTable> {
public:
    static const int CommandId = 2;

    void SetMask(const char *text, int length);
    void SetDcMask(const char *text, int length);
    void SetChannels(const char *text, int length);
    void SetOffsetIndex(const char *text, int length);
    void SetOffset(const char *text, int length);
    void SetMatrixRow(const char *text, int length);
    void SetMatrixColumn(const char *text, int length);
    void SetMatrixValue(const char *text, int length);

    // The table as it would be sent: the matrix flattened row by row.
    const TInterconnectionTableData &Flatten();

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::vector<std::vector<double>> TemporaryMatrix;
    TInterconnectionTableData Table;
    int CurrentRow = 0;
    int CurrentColumn = 0;
    int CurrentOffset = 0;
    // A bad index of the request: the command fails before the daemon hears of it.
    std::string Fault;
};

template <>
const TFunctionHashTable<TRegisterInterconnectionTable>::TEntry TFunctionHashTable<TRegisterInterconnectionTable>::Table[];

#endif
