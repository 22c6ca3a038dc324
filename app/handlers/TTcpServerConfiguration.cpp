#include "handlers/TTcpServerConfiguration.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <climits>

#include "core/TLog.h"
#include "core/TSocketException.h"
#include "handlers/IHandler.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TTcpServerHandlee.h"
#include "protocol/server/xml/IDataProtocolFactory.h"

namespace {

const char *const Logger = "cv2app.configuration.tcp_server_configuration";

// Descriptors beside storage's data files that the process may open while
// it serves: a measurement's daemon connections (its data readers, one
// event reader per trigger), the binary data ports and their daemon
// connections, the rolled logs.
const unsigned DescriptorsBesideStorage = 64;

// Every IPv4 address of a literal or a name; none when it does not resolve.
void Resolve(const std::string &client, std::set<std::string> &addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(client.c_str(), nullptr, &hints, &found) != 0) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Allowed client '" << client << "' does not resolve to an IPv4 address";
        });
        return;
    }
    for (addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(entry->ai_addr)->sin_addr, text, sizeof text);
        addresses.insert(text);
    }
    freeaddrinfo(found);
}

}  // namespace

TTcpServerConfiguration::TTcpServerConfiguration()
{
    Settings.Address.clear();
}

TTcpServerConfiguration::TTcpServerConfiguration(const TTcpServerSettings &settings, const TCommandSetLimits &limits)
    : Settings(settings), Limits(limits)
{
    // Kept in 16 bits, as the server configuration always held it; it is
    // shown, and limits nothing.
    Settings.Connections &= 0xFFFFu;
}

TTcpServerConfiguration::~TTcpServerConfiguration() = default;

void TTcpServerConfiguration::SetProtocolFactory(IDataProtocolFactory *factory)
{
    Factory.reset(factory);
}

TConnectionPolicy TTcpServerConfiguration::MakePolicy() const
{
    TConnectionPolicy policy;
    policy.RestrictClients = !Settings.AllowedClients.empty();
    for (const std::string &client : Settings.AllowedClients)
        Resolve(client, policy.AllowedAddresses);
    policy.MaxBytes = Limits.MaxBytes;
    policy.Workers = Settings.Workers;
    policy.ReceiveTimeout = Limits.ReceiveTimeout > static_cast<unsigned>(INT_MAX)
                                ? INT_MAX
                                : static_cast<int>(Limits.ReceiveTimeout);
    policy.RequestDeadline = Limits.RequestDeadline == 0 ? -1
                             : Limits.RequestDeadline > static_cast<unsigned>(INT_MAX)
                                 ? INT_MAX
                                 : static_cast<int>(Limits.RequestDeadline);
    policy.MaxPerAddress = Settings.ConnectionsPerAddress;
    policy.MemoryBudget = Limits.MemoryBudget;
    policy.ReservedDescriptors = StorageDescriptors + DescriptorsBesideStorage;
    return policy;
}

bool TTcpServerConfiguration::Install(IHandler *handler)
{
    // A server without a protocol would have nothing to run its requests.
    if (!Factory) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "TCP server on port " << Settings.Port << " has no data protocol; it is not installed";
        });
        return false;
    }
    TTcpServerHandlee *handlee = nullptr;
    try {
        handlee = new TTcpServerHandlee(Settings.Address.c_str(), Settings.Port, Factory.get(), MakePolicy());
    } catch (const TSocketException &error) {
        TLog::To(Logger, TLog::FATAL, [&](std::ostream &out) { out << error.what(); });
        return false;
    }
    TAddHandlee command(handlee);
    return handler->ExecuteCommand(&command);
}
