// get_binary_data: opens a data port (the first free one from 40000 on) on
// the "binary" handler that serves the requesting PC, and only it, with the
// data of the capabilities named in the request.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETBINARYDATA_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETBINARYDATA_H

#include <string>
#include <vector>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TReadWriteSpecification;

class TGetBinaryData : public AFunctionHashCommand<TGetBinaryData> {
public:
    static const int CommandId = 28;
    static const unsigned short FirstPort = 40000;
    static const unsigned short LastPort = 50000;

    TGetBinaryData() = default;
    // Frees the specifications no forwarder took.
    ~TGetBinaryData() override;

    void StartData(const char *text, int length);
    void SetCapabilityHandle(const char *text, int length);
    void SetAccessMethod(const char *text, int length);
    void SetSamplesCount(const char *text, int length);
    void SetSeconds(const char *text, int length);
    void SetNanoseconds(const char *text, int length);
    void SetRepeating(const char *text, int length);

    const std::vector<TReadWriteSpecification *> &GetSpecifications() const { return Specifications; }
    bool IsRepeating() const { return Repeating; }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    TReadWriteSpecification *Current();
    // Empty when the request can be served, else why not.
    std::string CheckRequest() const;
    bool OpenChannel(const std::string &peer, unsigned short &port, std::string &text);
    void DestroySpecifications();

    std::vector<TReadWriteSpecification *> Specifications;
    int CurrentData = 0;
    bool Repeating = false;
    std::string Fault;
};

template <>
const TFunctionHashTable<TGetBinaryData>::TEntry TFunctionHashTable<TGetBinaryData>::Table[];

#endif
