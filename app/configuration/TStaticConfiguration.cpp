/*
 * Creates the services that need no configuration file and keeps a table of handlers by name. The
 * constructor builds them from the thread manager up to the clock, and the destructor removes them
 * in exactly the reverse order, so a service may rely on those made before it.
 */
#include "configuration/TStaticConfiguration.h"

#include "TCommand.h"
#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TLoggerNames.h"
#include "core/TPthreadMutex.h"
#include "core/TResourceManager.h"
#include "core/TThreadManager.h"
#include "core/TVersion.h"
#include "protocol/client/capability/TCapability.h"
#include "protocol/client/devices/TControl.h"
#include "protocol/client/devices/TLED.h"
#include "protocol/client/devices/TRecorderClock.h"

TLED *TStaticConfiguration::CreateLED()
{
    // Handing over callables leaves the moment of creation to TLED. Calling Instance() directly
    // here would enter the registry while it is still building this object.
    return new TLED([] { return TConfiguration::Instance()->CreateIECDaemon(); },
                    []() -> IControl * { return new TControl(); });
}

TStaticConfiguration::TStaticConfiguration()
{
    CreateServices();
}

TStaticConfiguration::~TStaticConfiguration()
{
    DeleteServices();
}

// The resource manager comes right after the thread manager, so it counts
// every thread the application starts.
void TStaticConfiguration::CreateServices()
{
    ThreadManager.reset(new TThreadManager());
    ResourceManager.reset(new TResourceManager());
    Version.reset(new TVersion());
    // Recursive, so a thread that already holds the mutex can lock it again without blocking
    // itself.
    Mutex.reset(new TPthreadMutex(TPthreadMutex::RECURSIVE));
    Led.reset(CreateLED());
    Command.reset(new TCommand());
    Capability.reset(new TCapability());
    Clock.reset(new TRecorderClock());
}

void TStaticConfiguration::SetRecorderClock(IRecorderClock *clock)
{
    // Takes ownership and deletes the previous clock, so pointers from an earlier GetRecorderClock
    // become invalid.
    Clock.reset(clock != nullptr ? clock : new TRecorderClock());
}

void TStaticConfiguration::DeleteServices()
{
    Clock.reset();
    Capability.reset();
    Command.reset();
    Led.reset();
    Mutex.reset();
    Version.reset();
    ResourceManager.reset();
    ThreadManager.reset();
}

void TStaticConfiguration::RegisterHandler(const char *name, IHandler *handler)
{
    Handlers.Insert(name, handler);
}

IHandler *TStaticConfiguration::GetHandler(const char *name)
{
    // Lookup throws for an unknown name; callers get null instead.
    try {
        return Handlers.Lookup(name);
    } catch (const THashTableException &exception) {
        TLog::To(TLoggerNames::StaticConfiguration, TLog::FATAL, [&](std::ostream &text) {
            text << "Unable to find handler '" << name << "'. Reason: " << exception.what();
        });
        return nullptr;
    }
}
