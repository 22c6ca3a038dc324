// The element handlers of "configuration.xml". Each value is taken trimmed
// of surrounding white space, so a value may stand on a line of its own.
// A number that does not convert leaves its field as it was.
#ifndef CV2APP_CONFIGURATION_TCONFIGURATIONPARSER_H
#define CV2APP_CONFIGURATION_TCONFIGURATIONPARSER_H

#include <string>

#include "configuration/TConfigurationValues.h"
#include "core/TFunctionHashTable.h"

class TConfigurationParser {
public:
    // Reads the file into the values; false, with the reason on the error
    // stream, when it cannot be opened or does not parse (values already
    // read stay).
    static bool ReadFile(const char *path, TConfigurationValues *values);

    explicit TConfigurationParser(TConfigurationValues *values);

    void LoggerConfiguration(const char *text, int length);
    void NextTcpServer(const char *text, int length);
    void TcpAddress(const char *text, int length);
    void TcpPort(const char *text, int length);
    void TcpConnections(const char *text, int length);
    void TcpWorkers(const char *text, int length);
    void TcpConnectionsPerAddress(const char *text, int length);
    void TcpAllowedClient(const char *text, int length);
    void TcpProtocol(const char *text, int length);
    void DaemonSocketPath(const char *text, int length);
    void NtpScript(const char *text, int length);
    void DataPath(const char *text, int length);
    void FileStoragePath(const char *text, int length);
    void BufferingLayerOn(const char *text, int length);
    void EventsLow(const char *text, int length);
    void EventsHigh(const char *text, int length);
    void CapabilitiesLow(const char *text, int length);
    void CapabilitiesHigh(const char *text, int length);
    void SecurityPath(const char *text, int length);
    void MeasurementPath(const char *text, int length);
    void SecurityScript(const char *text, int length);
    void DataScript(const char *text, int length);
    void AdministratorName(const char *text, int length);
    void AdministratorSecret(const char *text, int length);
    void ErrorLanguage(const char *text, int length);
    void DiskTimeout(const char *text, int length);
    void DiskFreeSpace(const char *text, int length);
    void DiskFreeSpaceHysteresis(const char *text, int length);
    void DiskPath(const char *text, int length);
    void MaxEvents(const char *text, int length);
    void BinaryDataAcceptTimeout(const char *text, int length);
    void BinaryReplyBytes(const char *text, int length);
    void MaxDataFileDescriptors(const char *text, int length);
    void CommandSetMaxBytes(const char *text, int length);
    void CommandSetMaxCommands(const char *text, int length);
    void CommandSetMaxFieldBytes(const char *text, int length);
    void CommandSetReceiveTimeout(const char *text, int length);
    void CommandSetRequestDeadline(const char *text, int length);
    void CommandSetMemoryBudget(const char *text, int length);
    void PrivilegeDropUser(const char *text, int length);

private:
    static std::string Trimmed(const char *text, int length);
    // The server the current "tcp" element opened, made when first written.
    TTcpServerSettings &CurrentServer();

    int CurrentServerIndex = -1;
    TConfigurationValues *Values;
};

// The path keys of the file, defined with the handlers.
template <>
const TFunctionHashTable<TConfigurationParser>::TEntry TFunctionHashTable<TConfigurationParser>::Table[];

#endif
