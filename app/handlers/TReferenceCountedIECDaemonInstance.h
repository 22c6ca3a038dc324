// The daemon connection all trigger event readers fetch their events on:
// opened with the first reader, closed with the last. Readers are made on
// command threads and destroyed on "client", so the count is kept under a
// lock; the connection itself is used on "client" only.
#ifndef CV2APP_HANDLERS_TREFERENCECOUNTEDIECDAEMONINSTANCE_H
#define CV2APP_HANDLERS_TREFERENCECOUNTEDIECDAEMONINSTANCE_H

#include <mutex>

class IIECDaemon;

class TReferenceCountedIECDaemonInstance {
public:
    TReferenceCountedIECDaemonInstance() = default;
    ~TReferenceCountedIECDaemonInstance();
    TReferenceCountedIECDaemonInstance(const TReferenceCountedIECDaemonInstance &) = delete;
    TReferenceCountedIECDaemonInstance &operator=(const TReferenceCountedIECDaemonInstance &) = delete;

    // The new count; the first user opens the connection.
    int IncrementReferenceCount();
    // The new count; the last user closes the connection.
    int DecrementReferenceCount();
    IIECDaemon *GetInstance();
    // Replaces a connection that an exchange has closed; the new one, or
    // null while nobody uses the instance.
    IIECDaemon *Reopen();
    int GetReferenceCount();

private:
    std::mutex Lock;
    IIECDaemon *Instance = nullptr;
    int ReferenceCount = 0;
};

#endif
