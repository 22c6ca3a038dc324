// A stand-in for the daemon's sensor capabilities: every client the LED
// controller creates writes its registrations and releases into one shared
// journal; releases of chosen handles can be made to fail. Everything else
// fails like the client of an unreachable daemon.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TESTS_TFAKELEDDAEMON_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TESTS_TFAKELEDDAEMON_H

#include <set>
#include <string>
#include <vector>

#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TDummyIECDaemon.h"

struct TDaemonJournal {
    struct TEntry {
        std::string Operation;  // "register" or "release"
        int Channel;            // registrations
        int Type;
        int SubIndex0;
        int Handle;             // the handle given out or released
    };
    std::vector<TEntry> Entries;
    std::set<int> FailingReleases;
    bool RegistrationFails = false;
    int NextHandle = 1;
    int Created = 0;
    int Deleted = 0;
    std::set<int> Registered;  // handles the daemon holds
};

class TFakeLEDDaemon : public TDummyIECDaemon {
public:
    explicit TFakeLEDDaemon(TDaemonJournal &journal) : Journal(journal) { ++Journal.Created; }
    ~TFakeLEDDaemon() override { ++Journal.Deleted; }

    bool RegisterCapability(const TCapabilityData &capability, int &handle) override
    {
        if (Journal.RegistrationFails)
            return false;
        handle = Journal.NextHandle++;
        Journal.Registered.insert(handle);
        Journal.Entries.push_back({"register", capability.Channel, capability.Type, capability.SubIndex0, handle});
        return true;
    }

    bool ReleaseResource(int handle) override
    {
        Journal.Entries.push_back({"release", -1, 0, 0, handle});
        if (Journal.FailingReleases.count(handle) != 0 || Journal.Registered.erase(handle) == 0)
            return false;
        return true;
    }

private:
    TDaemonJournal &Journal;
};

#endif
