/*
 * Turns the text of "configuration.xml" into a TConfigurationValues. ReadFile loads the whole
 * document, then runs the expat parser over it with a consumer bound to a handler object; the
 * table pairs each element path with the member function that stores its text. Handlers trim the
 * text and either keep it as a string or convert it into a numeric field. The one state carried
 * from handler to handler is the index of the current "tcp" element, so the start of a server has
 * to be seen before its fields.
 */
#include "configuration/TConfigurationParser.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "core/NumberConversion.h"
#include "core/TExpatParser.h"
#include "core/TFunctionHashTable.h"
#include "core/TSaxParserConsumer.h"

typedef TConfigurationParser P;

// A new element needs a handler declared in the class and an entry here, ahead of the null pair
// that ends the table. The two keys ending in "^" lead to handlers that ignore the text and react
// to the element itself; "tcp^" comes at its start, before the fields inside it.
template <>
const TFunctionHashTable<P>::TEntry TFunctionHashTable<P>::Table[] = {
    {"/cv2app/logger/configuration", &P::LoggerConfiguration},
    {"/cv2app/servers/tcp^", &P::NextTcpServer},
    {"/cv2app/servers/tcp/listen/address", &P::TcpAddress},
    {"/cv2app/servers/tcp/listen/port", &P::TcpPort},
    {"/cv2app/servers/tcp/connections", &P::TcpConnections},
    {"/cv2app/servers/tcp/workers", &P::TcpWorkers},
    {"/cv2app/servers/tcp/connections_per_address", &P::TcpConnectionsPerAddress},
    {"/cv2app/servers/tcp/allowed/client", &P::TcpAllowedClient},
    {"/cv2app/servers/tcp/protocol", &P::TcpProtocol},
    {"/cv2app/clients/zavi/socket_path", &P::DaemonSocketPath},
    {"/cv2app/clients/time/ntp_script", &P::NtpScript},
    {"/cv2app/clients/database/data/path", &P::DataPath},
    {"/cv2app/clients/database/data/file_storage", &P::FileStoragePath},
    {"/cv2app/clients/database/data/buffering_layer^", &P::BufferingLayerOn},
    {"/cv2app/clients/database/data/buffering_layer/limits/events/low", &P::EventsLow},
    {"/cv2app/clients/database/data/buffering_layer/limits/events/high", &P::EventsHigh},
    {"/cv2app/clients/database/data/buffering_layer/limits/capabilities/low", &P::CapabilitiesLow},
    {"/cv2app/clients/database/data/buffering_layer/limits/capabilities/high", &P::CapabilitiesHigh},
    {"/cv2app/clients/database/security", &P::SecurityPath},
    {"/cv2app/clients/database/measurement", &P::MeasurementPath},
    {"/cv2app/clients/database/security_defaults/security_script", &P::SecurityScript},
    {"/cv2app/clients/database/security_defaults/data_script", &P::DataScript},
    {"/cv2app/clients/database/security_defaults/administrator/name", &P::AdministratorName},
    {"/cv2app/clients/database/security_defaults/administrator/secret", &P::AdministratorSecret},
    {"/cv2app/language/error", &P::ErrorLanguage},
    {"/cv2app/limits/disk/timeout", &P::DiskTimeout},
    {"/cv2app/limits/disk/free_space", &P::DiskFreeSpace},
    {"/cv2app/limits/disk/free_space_hysteresis", &P::DiskFreeSpaceHysteresis},
    {"/cv2app/limits/disk/path", &P::DiskPath},
    {"/cv2app/limits/max_events", &P::MaxEvents},
    {"/cv2app/limits/binary_data/accept_timeout", &P::BinaryDataAcceptTimeout},
    {"/cv2app/limits/binary_reply", &P::BinaryReplyBytes},
    {"/cv2app/limits/file_descriptors/max_data", &P::MaxDataFileDescriptors},
    {"/cv2app/limits/command_set/max_bytes", &P::CommandSetMaxBytes},
    {"/cv2app/limits/command_set/max_commands", &P::CommandSetMaxCommands},
    {"/cv2app/limits/command_set/max_field_bytes", &P::CommandSetMaxFieldBytes},
    {"/cv2app/limits/command_set/receive_timeout", &P::CommandSetReceiveTimeout},
    {"/cv2app/limits/command_set/request_deadline", &P::CommandSetRequestDeadline},
    {"/cv2app/limits/command_set/memory_budget", &P::CommandSetMemoryBudget},
    {"/cv2app/privilege_drop/user", &P::PrivilegeDropUser},
    {nullptr, nullptr},
};

// Handlers write into the caller's values while the parse is still running, so a document broken
// near its end has already changed them. A caller that wants all or nothing passes a scratch
// object and copies it on success, as TConfiguration::LoadValues does.
bool TConfigurationParser::ReadFile(const char *path, TConfigurationValues *values)
{
    std::ifstream file(path);
    if (!file.is_open()) {
        std::cerr << "Configuration file " << path << " was not found, create/set it up before " << std::endl
                  << "running application." << std::endl;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    const std::string document = text.str();

    // The document, the handlers and the consumer are handed on by address, so they are declared
    // before the parser and outlive it. The handler object is new for each read, which starts the
    // server index at -1 again.
    TConfigurationParser handlers(values);
    TSaxParserConsumer<TConfigurationParser> consumer(&handlers, "");
    TExpatParser parser(&document, nullptr, &consumer);
    if (!parser.Parse()) {
        std::cerr << "Unable to parse " << path;
        return false;
    }
    return true;
}

TConfigurationParser::TConfigurationParser(TConfigurationValues *values) : Values(values) {}

// Works from the given length and does not look for a terminating zero. For the nine characters
// "\n  8080 \n" the first non-blank is at 3 and the last at 6, so 6 - 3 + 1 = 4 characters,
// "8080", are returned. Blanks inside a value stay.
std::string TConfigurationParser::Trimmed(const char *text, int length)
{
    const char *blanks = " \t\r\n\v\f";
    std::string value(text, static_cast<std::string::size_type>(length));
    std::string::size_type first = value.find_first_not_of(blanks);
    // Text of blanks only becomes an empty string; without this test substr would be called with
    // npos and throw.
    if (first == std::string::npos)
        return std::string();
    return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

// The list grows only when a field is stored. With a port in the first "tcp" element, nothing in
// the second and a port in the third, the index is 2 while the size is 1, so the list is resized
// to 3 and entry 1 holds the defaults. The reference is good only until the next resize, so
// handlers use it at once and do not keep it.
TTcpServerSettings &TConfigurationParser::CurrentServer()
{
    // A field before any "tcp" start still belongs to a first server.
    const std::size_t index = CurrentServerIndex < 0 ? 0 : static_cast<std::size_t>(CurrentServerIndex);
    if (Values->TcpServers.size() <= index)
        Values->TcpServers.resize(index + 1);
    return Values->TcpServers[index];
}

void TConfigurationParser::LoggerConfiguration(const char *text, int length)
{
    Values->LoggerConfiguration = Trimmed(text, length);
}

// Moves the index only, from -1 to 0 for the first element. Fields that came before that element
// therefore share entry 0 with it.
void TConfigurationParser::NextTcpServer(const char *, int)
{
    ++CurrentServerIndex;
}

void TConfigurationParser::TcpAddress(const char *text, int length)
{
    CurrentServer().Address = Trimmed(text, length);
}

// The field is passed by reference to the conversion. Asking for the current server makes its
// entry even when the number does not convert.
void TConfigurationParser::TcpPort(const char *text, int length)
{
    StringToUnsignedShort(Trimmed(text, length), CurrentServer().Port);
}

void TConfigurationParser::TcpConnections(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), CurrentServer().Connections);
}

void TConfigurationParser::TcpWorkers(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), CurrentServer().Workers);
}

void TConfigurationParser::TcpConnectionsPerAddress(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), CurrentServer().ConnectionsPerAddress);
}

// Each element adds one more client, in file order and with duplicates kept, where the other
// server fields are overwritten by a repeated element.
void TConfigurationParser::TcpAllowedClient(const char *text, int length)
{
    CurrentServer().AllowedClients.push_back(Trimmed(text, length));
}

void TConfigurationParser::TcpProtocol(const char *text, int length)
{
    CurrentServer().Protocol = Trimmed(text, length);
}

void TConfigurationParser::DaemonSocketPath(const char *text, int length)
{
    Values->Clients.DaemonSocketPath = Trimmed(text, length);
}

void TConfigurationParser::NtpScript(const char *text, int length)
{
    Values->Clients.NtpScript = Trimmed(text, length);
}

void TConfigurationParser::DataPath(const char *text, int length)
{
    Values->Clients.Databases.DataPath = Trimmed(text, length);
}

void TConfigurationParser::FileStoragePath(const char *text, int length)
{
    Values->Clients.Databases.FileStoragePath = Trimmed(text, length);
}

// The presence of the element is the switch: its text is not looked at, so even "no" inside it
// turns the layer on.
void TConfigurationParser::BufferingLayerOn(const char *, int)
{
    Values->Clients.Databases.BufferingLayer = true;
}

// The low and high limits are stored one by one as their elements come and are not compared here,
// so their order in the file does not matter.
void TConfigurationParser::EventsLow(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Clients.Databases.BufferingLayerLimits.EventsLow);
}

void TConfigurationParser::EventsHigh(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Clients.Databases.BufferingLayerLimits.EventsHigh);
}

void TConfigurationParser::CapabilitiesLow(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Clients.Databases.BufferingLayerLimits.CapabilitiesLow);
}

void TConfigurationParser::CapabilitiesHigh(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Clients.Databases.BufferingLayerLimits.CapabilitiesHigh);
}

// The path is the text of the "security" element itself; the scripts and the administrator stand
// under its sibling "security_defaults".
void TConfigurationParser::SecurityPath(const char *text, int length)
{
    Values->Clients.Databases.SecurityPath = Trimmed(text, length);
}

void TConfigurationParser::MeasurementPath(const char *text, int length)
{
    Values->Clients.Databases.MeasurementPath = Trimmed(text, length);
}

void TConfigurationParser::SecurityScript(const char *text, int length)
{
    Values->Clients.Databases.SecurityDefaults.SecurityScript = Trimmed(text, length);
}

void TConfigurationParser::DataScript(const char *text, int length)
{
    Values->Clients.Databases.SecurityDefaults.DataScript = Trimmed(text, length);
}

void TConfigurationParser::AdministratorName(const char *text, int length)
{
    Values->Clients.Databases.SecurityDefaults.AdministratorName = Trimmed(text, length);
}

void TConfigurationParser::AdministratorSecret(const char *text, int length)
{
    // Leading and trailing blanks are layout of the file, as for every value.
    Values->Clients.Databases.SecurityDefaults.AdministratorSecret = Trimmed(text, length);
}

// Only stored here; the texts are made from it later, when the services are built or
// SetupErrorMessages runs.
void TConfigurationParser::ErrorLanguage(const char *text, int length)
{
    Values->ErrorLanguage = Trimmed(text, length);
}

void TConfigurationParser::DiskTimeout(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.Disk.Timeout);
}

// Converted as unsigned long long, so a figure above 4294967295, the top of a 32-bit field, still
// fits.
void TConfigurationParser::DiskFreeSpace(const char *text, int length)
{
    StringToUnsignedLongLong(Trimmed(text, length), Values->Limits.Disk.FreeSpace);
}

void TConfigurationParser::DiskFreeSpaceHysteresis(const char *text, int length)
{
    StringToUnsignedLongLong(Trimmed(text, length), Values->Limits.Disk.FreeSpaceHysteresis);
}

// The fallback to the data directory is not made here; this field just keeps what the file says.
void TConfigurationParser::DiskPath(const char *text, int length)
{
    Values->Limits.Disk.Path = Trimmed(text, length);
}

// A 0 is stored like any other number and means that there is no limit.
void TConfigurationParser::MaxEvents(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.MaxEvents);
}

void TConfigurationParser::BinaryDataAcceptTimeout(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.BinaryDataAcceptTimeout);
}

void TConfigurationParser::BinaryReplyBytes(const char *text, int length)
{
    StringToUnsignedLongLong(Trimmed(text, length), Values->Limits.BinaryReplyBytes);
}

void TConfigurationParser::MaxDataFileDescriptors(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.MaxDataFileDescriptors);
}

// Storing the name drops nothing: LoadValues reads it too, and leaves the process's privileges
// alone.
void TConfigurationParser::PrivilegeDropUser(const char *text, int length)
{
    Values->PrivilegeDropUser = Trimmed(text, length);
}

// Without a number that converts, fresh values keep the default of 33554432 bytes, which is 32 *
// 1024 * 1024.
void TConfigurationParser::CommandSetMaxBytes(const char *text, int length)
{
    StringToUnsignedLongLong(Trimmed(text, length), Values->Limits.CommandSet.MaxBytes);
}

// Stored as given, so a file that raises the count has to keep it below the daemon's 700 by
// itself.
void TConfigurationParser::CommandSetMaxCommands(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.CommandSet.MaxCommands);
}

void TConfigurationParser::CommandSetMaxFieldBytes(const char *text, int length)
{
    StringToUnsignedLongLong(Trimmed(text, length), Values->Limits.CommandSet.MaxFieldBytes);
}

// The number is in milliseconds: "30" gives a client 30 ms, and half a minute is written "30000".
void TConfigurationParser::CommandSetReceiveTimeout(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.CommandSet.ReceiveTimeout);
}

// "0" converts and switches the deadline off, while text that is no number leaves the deadline
// that was there, 10000 ms in fresh values.
void TConfigurationParser::CommandSetRequestDeadline(const char *text, int length)
{
    StringToUnsigned(Trimmed(text, length), Values->Limits.CommandSet.RequestDeadline);
}

// The default of 67108864 is twice the default MaxBytes, room for two of the largest requests at
// once. The two are stored independently, so raising max_bytes in the file does not raise the
// budget with it.
void TConfigurationParser::CommandSetMemoryBudget(const char *text, int length)
{
    StringToUnsignedLongLong(Trimmed(text, length), Values->Limits.CommandSet.MemoryBudget);
}
