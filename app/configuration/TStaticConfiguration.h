// The registry's services that do not depend on the configuration file:
// built with the registry, alive until process exit.
#ifndef CV2APP_CONFIGURATION_TSTATICCONFIGURATION_H
#define CV2APP_CONFIGURATION_TSTATICCONFIGURATION_H

#include <memory>

#include "core/IRecorderClock.h"
#include "core/IResourceManager.h"
#include "core/ISynchronizationObject.h"
#include "core/IThreadManager.h"
#include "core/IVersion.h"
#include "core/THashTable.h"

class IHandler;
class ILED;
class TCapability;
class TCommand;
class TLED;

class TStaticConfiguration {
public:
    // The LEDs over the registry's daemon clients and the control device;
    // the caller deletes them.
    static TLED *CreateLED();

    TStaticConfiguration();
    ~TStaticConfiguration();
    TStaticConfiguration(const TStaticConfiguration &) = delete;
    TStaticConfiguration &operator=(const TStaticConfiguration &) = delete;

    IThreadManager *GetThreadManager() { return ThreadManager.get(); }
    IResourceManager *GetResourceManager() { return ResourceManager.get(); }
    IVersion *GetVersion() { return Version.get(); }
    ISynchronizationObject *GetMutex() { return Mutex.get(); }
    ILED *GetLED() { return Led.get(); }
    TCommand *GetCommand() { return Command.get(); }
    TCapability *GetCapability() { return Capability.get(); }
    IRecorderClock *GetRecorderClock() { return Clock.get(); }
    // Null brings the recorder's own clock back.
    void SetRecorderClock(IRecorderClock *clock);
    void RegisterHandler(const char *name, IHandler *handler);
    IHandler *GetHandler(const char *name);

private:
    void CreateServices();
    void DeleteServices();

    // Handlers are borrowed: the application creates, stops and deletes them.
    THashTable<IHandler *> Handlers;
    std::unique_ptr<IThreadManager> ThreadManager;
    std::unique_ptr<IResourceManager> ResourceManager;
    std::unique_ptr<IVersion> Version;
    std::unique_ptr<ISynchronizationObject> Mutex;
    std::unique_ptr<ILED> Led;
    std::unique_ptr<TCommand> Command;
    std::unique_ptr<TCapability> Capability;
    std::unique_ptr<IRecorderClock> Clock;
};

#endif
