// Test commands entered into the registry's command table in place of two
// commands (for the tests that install them): a probe of the AFunctionHashCommand family (as
// get_time, id 15) that shows the peer address, appends bytes to the byte
// buffer or throws, and a probe of the ABaseFunctionHashCommand family (as
// get_status, id 7) whose work fails with a given code and text.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TESTS_TPROBECOMMANDS_H
#define CV2APP_PROTOCOL_SERVER_XML_TESTS_TPROBECOMMANDS_H

#include <string>

#include "protocol/server/xml/ABaseFunctionHashCommand.h"
#include "protocol/server/xml/AFunctionHashCommand.h"

class TPeerProbe : public AFunctionHashCommand<TPeerProbe> {
public:
    static const int CommandId = 15;
    void SetBytes(const char *text, int length) { Bytes.assign(text, length); }
    void SetThrow(const char *, int) { Throw = true; }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string Bytes;
    bool Throw = false;
};

class TWorkProbe : public ABaseFunctionHashCommand<TWorkProbe> {
public:
    static const int CommandId = 7;
    void SetCode(const char *text, int length);
    void SetText(const char *text, int length) { Text.assign(text, length); Fails = true; }

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool Fails = false;
    int Code = -1;
    std::string Text;
};

template <>
const TFunctionHashTable<TPeerProbe>::TEntry TFunctionHashTable<TPeerProbe>::Table[];
template <>
const TFunctionHashTable<TWorkProbe>::TEntry TFunctionHashTable<TWorkProbe>::Table[];

// Enters both into the registry's command table, over the real commands of
// their ids (installed first, so that the first command set cannot put them
// back).
void InstallProbeCommands();
// Puts the real commands of every id back, for the tests that follow in
// the same process.
void RemoveProbeCommands();

#endif
