// A daemon client whose answers a test scripts: every client the registry
// hands out shares one script, which also records the requests made.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TESTS_TSCRIPTEDDAEMON_H
#define CV2APP_PROTOCOL_SERVER_XML_TESTS_TSCRIPTEDDAEMON_H

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TConfigureData.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TTriggerData.h"

class TDaemonScript {
public:
    std::string ErrorText = "Scripted refusal";
    // Registration replies in order: a handle, or 0 for a refusal.
    std::deque<int> RegistrationReplies;
    std::map<int, TCapabilityData> Capabilities;
    std::map<int, TTriggerData> Triggers;
    // Events by id; the cursor reads them in id order.
    std::map<int, TEventData> Events;
    std::map<int, TReadData> Data;
    std::vector<int> Refused;  // handles whose release fails
    // Every request, as "operation handle".
    std::vector<std::string> Requests;
    int Connections = 0;
    // The configuration writes succeed while this is true; the last ones
    // written (or to be read) are kept.
    bool AcceptWrites = true;
    TInterconnectionTableData Table;
    TConfigureData Configuration;
    TTransientConfigurationData TransientConfiguration;
    // The status read fails while this is false.
    bool StatusAvailable = true;
    TIECDaemonStatus Status;
    // A trigger registration request is not sent while this is false.
    bool SendTriggers = true;
    // Handles a manual trigger fires; others are refused.
    std::vector<int> ManualTriggers;

    // Requests of this operation.
    int Count(const std::string &operation) const;
};

class TScriptedDaemon : public TDummyIECDaemon {
public:
    explicit TScriptedDaemon(std::shared_ptr<TDaemonScript> script);

    bool RequestRegisterCapability(const TCapabilityData &capability) override;
    bool FinishRegisterCapability(int &handle) override;
    bool ReadCapability(int handle, int access, TCapabilityData &capability) override;
    bool ReadTrigger(int handle, int access, TTriggerData &trigger) override;
    // Triggers take their replies from RegistrationReplies too.
    bool RequestRegisterTrigger(const TTriggerData &trigger) override;
    bool FinishRegisterTrigger(int &handle) override;
    bool ReleaseResource(int handle) override;
    bool ReadData(int handle, int access, int count, const TTimestamp &time, TReadData &block) override;
    bool ReadEvent(int access, int handle, const TTimestamp &time, TEventData &event, bool hold) override;
    bool WriteInterconnectionTable(const TInterconnectionTableData &table) override;
    bool WriteConfiguration(const TConfigureData &configuration) override;
    bool ReadConfiguration(TConfigureData &configuration) override;
    bool WriteTransientConfiguration(const TTransientConfigurationData &configuration) override;
    bool ReadTransientConfiguration(TTransientConfigurationData &configuration) override;
    bool ReadStatus(TIECDaemonStatus &status) override;
    bool ManualTrigger(int &handle) override;
    std::string GetErrorString() override { return Script->ErrorText; }

private:
    std::shared_ptr<TDaemonScript> Script;
    std::deque<TCapabilityData> Pending;
    std::deque<TTriggerData> PendingTriggers;
    int EventCursor = 0;
};

#endif
