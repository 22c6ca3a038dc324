// request_capability: registers capabilities in the daemon (independent
// ones first, then those that name another capability of the request),
// stores a Capability row for each stored one and hands their reads to a
// data reader on the "client" handler: the main road of measured data into
// storage. Rights are checked per capability instead of per command.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTCAPABILITY_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTCAPABILITY_H

#include <string>
#include <vector>

#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class IIECDaemon;

class TRequestCapability : public ABaseFunctionHashCommand<TRequestCapability> {
public:
    static const int CommandId = 3;
    // No request grows the capability list past this many records.
    static const int MaximumCapabilities = 256;
    // The chunking saver's fallback read size when the daemon reports none.
    static const int DefaultReadSize = 1024;

    TRequestCapability();
    ~TRequestCapability() override;

    void StartCapability(const char *, int);
    void SetType(const char *text, int length);
    void SetChannelIsReference(const char *text, int length);
    void SetChannel(const char *text, int length);
    void SetFlags(const char *text, int length);
    void SetSubIndexId(const char *text, int length);
    void SetSubIndexIsReference(const char *text, int length);
    void SetSubIndex(const char *text, int length);
    void SetFreeInterval(const char *text, int length);
    void SetFreeStart(const char *text, int length);
    void SetBufferSize(const char *text, int length);
    void SetBufferTime(const char *text, int length);
    void StartDatabase(const char *, int);
    void SetStore(const char *text, int length);
    void SetBeginSeconds(const char *text, int length);
    void SetEndSeconds(const char *text, int length);
    void SetBeginNanoseconds(const char *text, int length);
    void SetEndNanoseconds(const char *text, int length);
    void SetCollection(const char *text, int length);
    void SetEntity(const char *text, int length);
    void SetMaximumSamples(const char *text, int length);

    const std::vector<TCapabilityData> &GetCapabilities() const { return Capabilities; }

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    // The capability elements are written by Process itself.
    void WriteReply(IExecutionContext *, std::ostream &) override {}
    int GetCommandId() const override { return CommandId; }

private:
    TCapabilityData *Current();
    void SetFault(const std::string &text);
    // The first fault of the request that no daemon may see, empty if none.
    std::string CheckRequest(IExecutionContext *context) const;
    bool AuthorizeCapabilities(IExecutionContext *context);
    void PrepareCapabilities(IExecutionContext *context);
    bool RegisterCapabilities();
    // The handles registered, and the recorder's time the registration was
    // asked at: the daemon measures them from its first whole window after.
    void LogRegistration(const TTimestamp &asked) const;
    bool RegisterGroup(const std::vector<TCapabilityData *> &group);
    void ResolveReferences(TCapabilityData &record);
    // False when the registered capabilities could not be stored or read;
    // they are released again then.
    bool StartStorage(IExecutionContext *context);
    TReadWriteSpecification *CreateSpecification(const TCapabilityData &record);
    void ReleaseRegistered();
    void WriteCapabilityResults(IExecutionContext *context);

    std::vector<TCapabilityData> Capabilities;
    int CurrentCapability = -1;
    int CurrentSubIndex = -1;
    IIECDaemon *Daemon;
    // A registration failed: replies may be left unread on Daemon.
    bool DaemonHasUnreadReplies = false;
    std::vector<TReadWriteSpecification *> Specifications;
    // The recorder's time the registration was asked at (zero when the
    // clock could not be read): no value of these capabilities is older.
    TTimestamp Asked;
    std::string Fault;
};

template <>
const TFunctionHashTable<TRequestCapability>::TEntry TFunctionHashTable<TRequestCapability>::Table[];

#endif
