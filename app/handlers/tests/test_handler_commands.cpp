// The handler commands and the selection arbiters on a running handler.
#include <gtest/gtest.h>

#include <vector>

#include "TLogCapture.h"
#include "TProbeHandlee.h"
#include "TRunningHandler.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TIdHandleeSelectionArbiter.h"
#include "handlers/TRemoveMultipleHandlees.h"
#include "handlers/TTypeHandleeSelectionArbiter.h"

namespace {

// Adds handlees straight away on the handler thread.
void Register(TRunningHandler &running, const std::vector<TProbeHandlee *> &handlees)
{
    // A refused handlee makes the lambda return false. The assertion then ends Register only, not
    // the test that called it.
    ASSERT_TRUE(running.Run([&](IHandler *h) {
        for (TProbeHandlee *handlee : handlees)
            if (!h->AddHandlee(handlee))
                return false;
        return true;
    }));
}

// Adds no behaviour; it exists as a distinct class that a dynamic_cast can tell from a plain
// TProbeHandlee.
class TSpecialHandlee : public TProbeHandlee {
public:
    TSpecialHandlee() : TProbeHandlee({77}) {}
};

// The predicate handed to the type arbiter. A dynamic_cast of null gives null, so a null handlee
// is answered with false.
struct TIsSpecial {
    bool operator()(IHandlee *handlee) const { return dynamic_cast<TSpecialHandlee *>(handlee) != nullptr; }
};

}  // namespace

TEST(AddHandlee, TakenIdLetsTheRegisteredHandleeDecideAndDeletesTheNewOne)
{
    for (bool activeResult : {true, false}) {
        SCOPED_TRACE(activeResult);
        TLogCapture log;
        TRunningHandler running;
        auto *registered = new TProbeHandlee({5});
        // What the registered handlee will answer when a rival for its id turns up; the command
        // must pass this answer on unchanged.
        registered->ActiveResult = activeResult;
        auto registeredRecord = registered->Record;
        Register(running, {registered});
        auto *fresh = new TProbeHandlee({5});
        auto freshRecord = fresh->Record;
        {
            // The inner block ends the command's life. The new handlee must survive the execution
            // and be deleted with the command, whatever the result was.
            TAddHandlee command(fresh);
            EXPECT_EQ(activeResult, running.Handler->ExecuteCommand(&command));
            EXPECT_FALSE(freshRecord->Deleted.load());
        }
        EXPECT_TRUE(freshRecord->Deleted.load());
        EXPECT_EQ(1, registeredRecord->Actives.load());
        EXPECT_FALSE(registeredRecord->Deleted.load());
        // Logged in both rounds, so the text does not depend on what the registered handlee
        // answered.
        EXPECT_EQ(1, log.Count("will not be added because there already exists one, adjusting interval instead"));
    }
}

TEST(AddHandlee, RefusedHandleesAreDeletedWithTheCommand)
{
    struct Case {
        const char *name;
        int id;
        bool initializes;
        const char *text;
    };
    // The telegraph's id is taken on any fresh handler, so the first row needs no other handlee.
    // Id 9 is free, which leaves the failing Initialize as the sole cause in the second.
    const Case cases[] = {
        {"id of the telegraph", -3, true, "This should not definitely happen. Check backtrace how you get in here."},
        {"refusing Initialize", 9, false, "Handler failed to initialize handlee before adding it to the watched array"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLogCapture log;
        TRunningHandler running;
        auto *handlee = new TProbeHandlee({c.id});
        handlee->InitializeResult = c.initializes;
        auto record = handlee->Record;
        {
            TAddHandlee command(handlee);
            EXPECT_FALSE(running.Handler->ExecuteCommand(&command));
        }
        EXPECT_TRUE(record->Deleted.load());
        EXPECT_EQ(1, log.Count(c.text));
        unsigned count = 0;
        running.Run([&](IHandler *) { return (count = running.Handler->GetHandleeCount()), true; });
        // Only the telegraph is left, so the refusal did not leave an entry behind.
        EXPECT_EQ(1u, count);
    }
}

TEST(AddHandlee, AddedHandleeBelongsToTheHandler)
{
    TRunningHandler running;
    auto *handlee = new TProbeHandlee({4});
    auto record = handlee->Record;
    {
        TAddHandlee command(handlee);
        EXPECT_TRUE(running.Handler->ExecuteCommand(&command));
    }
    // The command is already destroyed here, yet the handlee lives: success passed it to the
    // handler, which deletes it on stopping.
    EXPECT_FALSE(record->Deleted.load());
    running.Stop();
    EXPECT_TRUE(record->Deleted.load());
}

// Removing a handlee by one id takes that id out of its set. A mere search for a taken id must not
// do so, hence the check that 8 and 9 are both still there.
TEST(AddHandlee, SearchForATakenIdLeavesAHandleeOfSeveralIdsUntouched)
{
    TRunningHandler running;
    auto *pair = new TProbeHandlee({8, 9});
    auto record = pair->Record;
    Register(running, {pair});
    TAddHandlee command(new TProbeHandlee({9}));
    // Id 9 is taken, so this true is the answer of the pair's Active, not a sign that the new
    // handlee was added.
    EXPECT_TRUE(running.Handler->ExecuteCommand(&command));
    EXPECT_EQ(1, record->Actives.load());
    std::set<int> ids;
    running.Run([&](IHandler *) { return (ids = record->Ids), true; });
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::set<int>{8, 9}), ids);
}

TEST(RemoveHandlees, UnknownIdFailsTheCommandAndTheOthersAreRemoved)
{
    TLogCapture log;
    TRunningHandler running;
    auto *five = new TProbeHandlee({5});
    auto *six = new TProbeHandlee({6});
    auto *seven = new TProbeHandlee({7});
    auto fiveRecord = five->Record, sixRecord = six->Record, sevenRecord = seven->Record;
    Register(running, {five, six, seven});
    // The unknown 99 stands between two known ids, so the removal of 6 shows that a failure does
    // not end the loop, though it makes the whole result false.
    std::vector<int> ids{5, 99, 6};
    // The command is given the address of the list, which is declared first and so outlives it.
    TRemoveMultipleHandlees command(&ids);
    EXPECT_FALSE(running.Handler->ExecuteCommand(&command));
    EXPECT_TRUE(fiveRecord->Deleted.load());
    EXPECT_TRUE(sixRecord->Deleted.load());
    EXPECT_FALSE(sevenRecord->Deleted.load());
    EXPECT_EQ(1, log.Count("Successfully removed handlee with id: 5"));
    EXPECT_EQ(1, log.Count("Failed to remove handlee with id: 99"));
    EXPECT_EQ(1, log.Count("Successfully removed handlee with id: 6"));

    std::vector<int> none;
    TRemoveMultipleHandlees empty(&none);
    // With no ids nothing can fail, so the result is true.
    EXPECT_TRUE(running.Handler->ExecuteCommand(&empty));
}

TEST(RemoveHandlees, HandleeOfTwoIdsIsDeletedWithItsLastId)
{
    TRunningHandler running;
    auto *pair = new TProbeHandlee({8, 9});
    auto record = pair->Record;
    Register(running, {pair});
    // Succeeds although nothing is deleted: only id 8 is taken away and the handlee goes on
    // answering 9.
    EXPECT_TRUE(running.Run([](IHandler *h) { return h->RemoveHandlee(8); }));
    EXPECT_FALSE(record->Deleted.load());
    std::set<int> ids;
    running.Run([&](IHandler *) { return (ids = record->Ids), true; });
    EXPECT_EQ((std::set<int>{9}), ids);
    std::vector<int> last{9};
    // The last id goes through the command instead of a direct call, so both ways of removing must
    // keep the same rule.
    TRemoveMultipleHandlees command(&last);
    EXPECT_TRUE(running.Handler->ExecuteCommand(&command));
    EXPECT_TRUE(record->Deleted.load());
}

TEST(RemoveHandlees, TheHandleeNearestToTheTelegraphGoesFirst)
{
    TRunningHandler running;
    auto *first = new TProbeHandlee({3});
    // A direct AddHandlee does not refuse an id already in use; the check for a taken id belongs
    // to the TAddHandlee command.
    auto *second = new TProbeHandlee({3});
    auto firstRecord = first->Record, secondRecord = second->Record;
    Register(running, {first, second});
    EXPECT_TRUE(running.Run([](IHandler *h) { return h->RemoveHandlee(3); }));
    // The one added first sits next to the telegraph, which holds the first entry.
    EXPECT_TRUE(firstRecord->Deleted.load());
    EXPECT_FALSE(secondRecord->Deleted.load());
}

TEST(Arbiters, IdArbiterTakesTheHandleeAnsweringTheSoughtId)
{
    TLogCapture log;
    // No handler is involved, so these can live on the stack: the arbiter looks at them and does
    // not take them over.
    TProbeHandlee four({4}), seven({7});
    TIdHandleeSelectionArbiter arbiter(7);
    EXPECT_EQ(nullptr, arbiter.GetSelected());
    EXPECT_FALSE(arbiter.Accept(&four));
    EXPECT_TRUE(arbiter.Accept(&seven));
    EXPECT_EQ(&seven, arbiter.GetSelected());
    // The colour sequence, red for a rejection and green for an acceptance, follows the id
    // directly and is part of the text searched for.
    EXPECT_EQ(1, log.Count("Handlee id: 4\033[31mrejected"));
    EXPECT_EQ(1, log.Count("Handlee id: 7\033[32maccepted"));
}

TEST(Arbiters, TypeArbiterTakesTheHandleeOfItsClass)
{
    TRunningHandler running;
    auto *plain = new TProbeHandlee({1});
    auto *special = new TSpecialHandlee();
    Register(running, {plain, special});
    TTypeHandleeSelectionArbiter<TIsSpecial> arbiter;
    // The handler is an IHandlee too, so it serves as a valid object of the wrong class.
    EXPECT_FALSE(arbiter.Accept(static_cast<IHandlee *>(running.Handler)));
    EXPECT_FALSE(arbiter.Accept(nullptr));
    IHandlee *selected = nullptr;
    EXPECT_TRUE(running.Run([&](IHandler *h) {
        TTypeHandleeSelectionArbiter<TIsSpecial> onThread;
        bool found = h->SelectHandlee(&onThread);
        // Copied out because the arbiter ends with the lambda. The plain handlee was registered
        // first and must have been passed over.
        selected = onThread.GetSelected();
        return found;
    }));
    EXPECT_EQ(static_cast<IHandlee *>(special), selected);
}
