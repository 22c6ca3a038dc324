// Test helper: a handlee whose answers are set by the test and which
// records what the handler asked of it. Its ids are a set, so one handlee
// may hold several; its record outlives it.
#ifndef CV2APP_HANDLERS_TESTS_TPROBEHANDLEE_H
#define CV2APP_HANDLERS_TESTS_TPROBEHANDLEE_H

#include <atomic>
#include <functional>
#include <memory>
#include <set>

#include "handlers/IHandlee.h"

class TProbeRecord {
public:
    std::atomic<int> Actions{0};
    std::atomic<int> Actives{0};
    std::atomic<bool> Deleted{false};
    std::set<int> Ids;
};

class TProbeHandlee : public IHandlee {
public:
    explicit TProbeHandlee(std::set<int> ids, int descriptor = -1)
        : Record(std::make_shared<TProbeRecord>()), Descriptor(descriptor)
    {
        Record->Ids = std::move(ids);
    }
    ~TProbeHandlee() override { Record->Deleted = true; }

    bool Action(short) override
    {
        ++Record->Actions;
        return OnAction ? OnAction(this) : true;
    }
    int GetFileDescriptor() override { return Descriptor; }
    short GetWatchedEvents() override { return Events; }
    int GetId(int query) override
    {
        if (query >= 0 && Record->Ids.count(query) != 0)
            return query;
        return Record->Ids.empty() ? -4 : *Record->Ids.begin();
    }
    bool DropId(int id) override
    {
        Record->Ids.erase(id);
        return Record->Ids.empty();
    }
    bool Active(IHandlee *) override
    {
        ++Record->Actives;
        return ActiveResult;
    }
    bool Initialize() override { return InitializeResult; }

    std::shared_ptr<TProbeRecord> Record;
    int Descriptor;
    short Events = 1;  // POLLIN
    bool InitializeResult = true;
    bool ActiveResult = true;
    std::function<bool(TProbeHandlee *)> OnAction;
};

#endif
