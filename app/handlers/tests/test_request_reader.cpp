// The request reader's start on a connection that already holds bytes: a
// request there whole with its end is handed on before Add returns; one
// there in part goes on on the reader's thread with what was read kept.
// A request that finds no room in the budget goes on once an earlier one
// gives its bytes back; an older request takes the room of a younger one
// still being read. The tests wait for the kernel to hold the client's
// bytes (poll), or for the reader to hold them, not for time to pass.
#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TTcpTestClient.h"
#include "core/TInetServerSocket.h"
#include "handlers/TRequestReader.h"

namespace {

// One request's end as the reader reports it.
struct TResult {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Ended = false;
    std::string Text;
    TRequestReader::TEnd End = TRequestReader::TEnd::Stopped;
    std::thread::id Thread;

    void Take(TInetServerSocket *socket, std::string &&text, TRequestReader::TEnd end)
    {
        std::lock_guard<std::mutex> hold(Lock);
        Ended = true;
        Text = std::move(text);
        End = end;
        Thread = std::this_thread::get_id();
        delete socket;
        Changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> hold(Lock);
        return Changed.wait_for(hold, std::chrono::seconds(60), [this] { return Ended; });
    }
};

// Until the connection holds data and, when asked, the client's end too.
void WaitForBytes(int descriptor, bool end)
{
    pollfd watched{descriptor, static_cast<short>(end ? POLLRDHUP : POLLIN), 0};
    while (poll(&watched, 1, 60000) == 0) {
    }
}

class RequestReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Port = TTcpTestClient::FreePort();
        Listening = std::make_unique<TInetServerSocket>("127.0.0.1", Port);
        Reader = std::make_unique<TRequestReader>(TRequestReader::TLimits(),
                                                  [this](TInetServerSocket *socket, std::string &&text,
                                                         TRequestReader::TEnd end, std::size_t held) {
                                                      Result.Take(socket, std::move(text), end);
                                                      Reader->Release(held);
                                                  });
    }
    void TearDown() override { Reader->Stop(); }

    TInetServerSocket *Accept()
    {
        auto *connection = new TInetServerSocket();
        Listening->AcceptConnection(connection);
        return connection;
    }

    int Port = 0;
    std::unique_ptr<TInetServerSocket> Listening;
    TResult Result;
    std::unique_ptr<TRequestReader> Reader;
};

TEST_F(RequestReader, ARequestThereWholeIsHandedOnBeforeAddReturns)
{
    TTcpTestClient client(Port);
    ASSERT_TRUE(client.Connected());
    const std::string request = "<command_set><command type='get_device_info'/></command_set>";
    client.Send(request);
    client.HalfClose();
    TInetServerSocket *connection = Accept();
    WaitForBytes(connection->GetDescriptor(), true);
    Reader->Add(connection);
    std::lock_guard<std::mutex> hold(Result.Lock);
    ASSERT_TRUE(Result.Ended);
    EXPECT_EQ(Result.Text, request);
    EXPECT_EQ(Result.End, TRequestReader::TEnd::Complete);
    EXPECT_EQ(Result.Thread, std::this_thread::get_id());
}

TEST_F(RequestReader, ARequestThereInPartGoesOnWithItsFirstBytesKept)
{
    TTcpTestClient client(Port);
    ASSERT_TRUE(client.Connected());
    client.Send("<command_set><command type=");
    TInetServerSocket *connection = Accept();
    WaitForBytes(connection->GetDescriptor(), false);
    Reader->Add(connection);
    {
        std::lock_guard<std::mutex> hold(Result.Lock);
        EXPECT_FALSE(Result.Ended) << "the request has no end yet";
    }
    client.Send("'get_status'/></command_set>");
    client.HalfClose();
    ASSERT_TRUE(Result.Wait());
    EXPECT_EQ(Result.Text, "<command_set><command type='get_status'/></command_set>");
    EXPECT_EQ(Result.End, TRequestReader::TEnd::Complete);
    EXPECT_NE(Result.Thread, std::this_thread::get_id());
}

TEST(RequestReaderBudget, ARequestWaitingForRoomGoesOnWhenAnEarlierOneGivesItsBytesBack)
{
    const int port = TTcpTestClient::FreePort();
    TInetServerSocket listening("127.0.0.1", port);
    TRequestReader::TLimits limits;
    // Room for one request of 4000 bytes (a buffer of 4 KiB), not for two.
    limits.Budget = 6000;
    // The first request's bytes stay held until the test gives them back.
    std::size_t firstHeld = 0;
    TResult first, second;
    TResult *next = &first;
    TRequestReader reader(limits, [&](TInetServerSocket *socket, std::string &&text, TRequestReader::TEnd end,
                                      std::size_t held) {
        TResult *result = next;
        if (result == &first) {
            firstHeld = held;
            next = &second;
        } else {
            reader.Release(held);
        }
        result->Take(socket, std::move(text), end);
    });
    auto accept = [&] {
        auto *connection = new TInetServerSocket();
        listening.AcceptConnection(connection);
        return connection;
    };
    const std::string one(4000, 'a'), two(4000, 'b');
    TTcpTestClient a(port);
    ASSERT_TRUE(a.Connected());
    a.Send(one);
    a.HalfClose();
    TInetServerSocket *connection = accept();
    WaitForBytes(connection->GetDescriptor(), true);
    reader.Add(connection);
    ASSERT_TRUE(first.Wait());
    ASSERT_EQ(first.Text, one);
    ASSERT_GE(firstHeld, one.size());

    TTcpTestClient b(port);
    ASSERT_TRUE(b.Connected());
    b.Send(two);
    b.HalfClose();
    connection = accept();
    WaitForBytes(connection->GetDescriptor(), true);
    reader.Add(connection);
    {
        std::lock_guard<std::mutex> hold(second.Lock);
        EXPECT_FALSE(second.Ended) << "no room for the second request while the first holds its bytes";
    }
    reader.Release(firstHeld);
    ASSERT_TRUE(second.Wait());
    EXPECT_EQ(second.Text, two);
    EXPECT_EQ(second.End, TRequestReader::TEnd::Complete);
    reader.Stop();
}

// The budget goes to the requests in the order they came: an older one
// that needs room takes it from a younger one still being read, which is
// refused at once, instead of both waiting for each other until their
// deadlines.
TEST(RequestReaderBudget, AnOlderRequestTakesTheRoomOfAYoungerOneWhichIsRefusedAtOnce)
{
    const int port = TTcpTestClient::FreePort();
    TInetServerSocket listening("127.0.0.1", port);
    TRequestReader::TLimits limits;
    // Room for the older request's 600 KiB and part of the younger's, not
    // for the older's 1.2 MiB beside them.
    limits.Budget = 1536 * 1024;
    limits.Deadline = 30000;
    TInetServerSocket *olderConnection = nullptr;
    TResult older, younger;
    TRequestReader reader(limits, [&](TInetServerSocket *socket, std::string &&text, TRequestReader::TEnd end,
                                      std::size_t held) {
        reader.Release(held);
        (socket == olderConnection ? older : younger).Take(socket, std::move(text), end);
    });
    auto accept = [&] {
        auto *connection = new TInetServerSocket();
        listening.AcceptConnection(connection);
        return connection;
    };
    // Until the reader holds at least that many bytes of the budget.
    auto held = [&](unsigned long long bytes) {
        for (int i = 0; i < 6000 && reader.InFlight() < bytes; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return reader.InFlight() >= bytes;
    };
    const std::size_t half = 600 * 1024;
    TTcpTestClient a(port);
    ASSERT_TRUE(a.Connected());
    olderConnection = accept();
    reader.Add(olderConnection);
    a.Send(std::string(half, 'a'));
    ASSERT_TRUE(held(half));
    TTcpTestClient b(port);
    ASSERT_TRUE(b.Connected());
    reader.Add(accept());
    // What the reader leaves unread waits in the kernel: the send may wait
    // with it.
    std::thread sending([&] { b.Send(std::string(half, 'b')); });
    struct TJoin {
        std::thread &Thread;
        ~TJoin() { Thread.join(); }
    } join{sending};
    ASSERT_TRUE(held(2 * half));
    // The older request's rest needs the room the younger one holds.
    a.Send(std::string(half, 'c'));
    a.HalfClose();
    ASSERT_TRUE(younger.Wait());
    EXPECT_EQ(younger.End, TRequestReader::TEnd::NoRoom);
    ASSERT_TRUE(older.Wait());
    EXPECT_EQ(older.End, TRequestReader::TEnd::Complete);
    EXPECT_TRUE(older.Text == std::string(half, 'a') + std::string(half, 'c')) << older.Text.size() << " bytes";
    reader.Stop();
    b.Reset();
}

}  // namespace
