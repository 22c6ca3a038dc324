#include "protocol/server/xml/commands/TGetStatus.h"

#include <mutex>

#include "core/ASharedRead.h"
#include "core/IResourceManager.h"
#include "core/IVersion.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/devices/TTransient.h"

template <>
const TFunctionHashTable<TGetStatus>::TEntry TFunctionHashTable<TGetStatus>::Table[] = {
    {"/command/description", &TGetStatus::SetDescription},
    {nullptr, nullptr},
};

namespace {
std::mutex FactoryMutex;
TGetStatus::TTransientFactory &Factory()
{
    static TGetStatus::TTransientFactory factory;
    return factory;
}

ITransient *NewTransient()
{
    std::lock_guard<std::mutex> lock(FactoryMutex);
    if (Factory())
        return Factory()();
    return new TTransient();
}

// Requests that ask at once share one query of each source (each answer
// still from a query begun after its request asked).
ASharedRead<TIECDaemonStatus> DaemonReads;
ASharedRead<TTransientStatus> BoardReads;

// The daemon connection of the status queries, kept from one to the next
// (they take turns, so one connection serves them): a connection per
// request cost cv2app and the daemon more than the query itself. It is
// dropped when an exchange on it fails (the next query connects afresh, to
// a daemon that may have restarted) and when the registry's daemon
// changes. Only a client of the daemon's socket is kept; any other is
// asked once, as before. Never destroyed: a client's destructor notifies a
// subject that may be gone by then; the process's end closes the socket.
struct TKeptDaemon {
    unsigned long Generation = 0;
    std::unique_ptr<IIECDaemon> Client;
};
TKeptDaemon &KeptDaemon = *new TKeptDaemon;

bool QueryDaemon(TIECDaemonStatus &status)
{
    TConfiguration *configuration = TConfiguration::Instance();
    const unsigned long generation = configuration->GetIECDaemonGeneration();
    if (KeptDaemon.Client && KeptDaemon.Generation == generation) {
        if (KeptDaemon.Client->ReadStatus(status))
            return true;
        // Perhaps the connection only outlived its daemon: one more try on
        // a new one.
        status = TIECDaemonStatus();
    }
    KeptDaemon.Client.reset(configuration->CreateIECDaemon());
    KeptDaemon.Generation = generation;
    const bool read = KeptDaemon.Client->ReadStatus(status);
    if (!read || dynamic_cast<TIECDaemon *>(KeptDaemon.Client.get()) == nullptr)
        KeptDaemon.Client.reset();
    return read;
}
}

void TGetStatus::SetTransientFactory(TTransientFactory factory)
{
    std::lock_guard<std::mutex> lock(FactoryMutex);
    Factory() = std::move(factory);
}

bool TGetStatus::Process(IExecutionContext *, int &, std::string &)
{
    IResourceManager *resources = TConfiguration::Instance()->GetResourceManager();
    ApplicationStatusRead = resources != nullptr && resources->WriteStatus(ApplicationStatus);
    DaemonStatusRead = DaemonReads.Read(DaemonStatus, QueryDaemon);
    TransientStatusRead = BoardReads.Read(TransientStatus, [](TTransientStatus &status) {
        // Held for this one query only: while it is open the daemon cannot
        // open the board.
        std::unique_ptr<ITransient> board(NewTransient());
        return board->GetStatus(&status);
    });
    return ApplicationStatusRead || DaemonStatusRead || TransientStatusRead;
}

void TGetStatus::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
    if (!TransientStatusRead) {
        reply << "      <transient>NO DATA AVAILABLE</transient>\n";
    } else {
        reply << "      <transient>\n";
        if (!TransientStatus.Present) {
            reply << "        <present>no</present>\n";
        } else {
            reply << "        <present>yes</present>\n";
            if (TransientStatus.Busy) {
                reply << "        <busy>yes</busy>\n";
            } else {
                std::string state;
                TransientStatus.GetStateText(state);
                reply << "        <busy>no</busy>\n"
                      << "        <status>0x" << std::hex << static_cast<uint32_t>(TransientStatus.State) << std::dec
                      << "</status>\n"
                      << "        <comment>" << state << "</comment>\n";
            }
        }
        reply << "      </transient>\n";
    }
    if (!DaemonStatusRead) {
        reply << "      <iec_daemon>NO DATA AVAILABLE</iec_daemon>\n";
    } else {
        reply << "      <iec_daemon>\n"
              << "        <version>0x" << std::hex << static_cast<uint32_t>(DaemonStatus.Version) << std::dec
              << "</version>\n"
              << "        <triggers>" << DaemonStatus.Triggers << "</triggers>\n"
              << "        <events>" << DaemonStatus.Events << "</events>\n"
              << "        <capabilities>" << DaemonStatus.Capabilities << "</capabilities>\n"
              << "      </iec_daemon>\n";
    }
    IVersion *version = TConfiguration::Instance()->GetVersion();
    reply << "      <cv2_application>\n"
          << "        <version>" << XmlEscaped(version != nullptr ? version->GetVersion() : "") << "</version>\n"
          << ApplicationStatus.str() << "      </cv2_application>\n";
}
