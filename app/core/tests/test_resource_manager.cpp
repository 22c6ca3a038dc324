// The status fragments the resource manager prints after scripted
// notifications of the named subjects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/TNamedSubjects.h"
#include "core/TResourceManager.h"

namespace {

// Sends values through the global TNamedSubjects and compares the XML that TResourceManager writes
// with text built by hand. For the counters a 0 adds one to both current and total, and a 1 takes
// one from current alone, while the GPS subject carries a status code. The subjects are shared by
// the whole process, so each test makes its own manager and relies on its figures starting afresh.
std::string Counter(const char *name, int current, int total)
{
    std::ostringstream text;
    text << "        <" << name << ">\n"
         << "          <current>" << current << "</current>\n"
         << "          <total>" << total << "</total>\n"
         << "        </" << name << ">\n";
    return text.str();
}

std::string Status(TResourceManager &manager)
{
    std::ostringstream out;
    // A failed write is recorded without stopping, so the caller still compares whatever was
    // written.
    EXPECT_TRUE(manager.WriteStatus(out));
    return out.str();
}

TEST(ResourceManager, StartsWithEverythingAtZeroAndTheGpsOff)
{
    TResourceManager manager;
    EXPECT_EQ(Status(manager), Counter("zavi_connection_count", 0, 0) + Counter("thread_count", 0, 0) +
                                   Counter("data_fd_count", 0, 0) + Counter("cv2app_connection_count", 0, 0) +
                                   Counter("client_handlee_count", 0, 0) +
                                   "        <trigger_event_reader_handlee>\n"
                                   "          <saved_events>0</saved_events>\n"
                                   "        </trigger_event_reader_handlee>\n"
                                   "        <gps>\n"
                                   "          <status>off</status>\n"
                                   "        </gps>\n");
    EXPECT_EQ(manager.GetGpsStatus(), 1);
}

TEST(ResourceManager, FollowsTheNamedSubjects)
{
    TResourceManager manager;
    TNamedSubjects::Zavi.Notify(0);
    TNamedSubjects::Thread.Notify(0);
    TNamedSubjects::Thread.Notify(0);
    // Two zeros and a one leave current at 2 - 1 = 1, while total stays at 2.
    TNamedSubjects::Thread.Notify(1);
    TNamedSubjects::Bfds.Notify(0);
    TNamedSubjects::Conn.Notify(0);
    TNamedSubjects::Conn.Notify(0);
    TNamedSubjects::Conn.Notify(1);
    TNamedSubjects::TriggerEventReaderHandleeCount.Notify(0);
    // This subject and the next feed the same client_handlee_count: 1 + 1 - 1 gives a current of
    // 1, and the two additions give a total of 2.
    TNamedSubjects::MultipleCapabilityDataReaderHandleeCount.Notify(0);
    TNamedSubjects::MultipleCapabilityDataReaderHandleeCount.Notify(1);
    TNamedSubjects::TriggerEventReaderSavedEvents.Notify(1);
    TNamedSubjects::TriggerEventReaderSavedEvents.Notify(1);
    TNamedSubjects::GpsHandlee.Notify(3);
    const std::string text = Status(manager);
    EXPECT_EQ(text, Counter("zavi_connection_count", 1, 1) + Counter("thread_count", 1, 2) +
                        Counter("data_fd_count", 1, 1) + Counter("cv2app_connection_count", 1, 2) +
                        Counter("client_handlee_count", 1, 2) +
                        "        <trigger_event_reader_handlee>\n"
                        "          <saved_events>2</saved_events>\n"
                        "        </trigger_event_reader_handlee>\n"
                        "        <gps>\n"
                        "          <status>locked</status>\n"
                        "        </gps>\n");
    EXPECT_EQ(manager.GetGpsStatus(), 3);

    // Well-formed inside the application element of the reply.
    char pattern[] = "/tmp/cv2app_status_XXXXXX";
    // mkstemp() fills in the pattern and creates the file. The descriptor is not needed, because
    // the stream below opens the file by name.
    int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    // The fragments have several top-level elements, so they need a root around them to be a
    // document. The temporary stream closes at the end of this statement, which puts the text in
    // the file before xmllint reads it.
    std::ofstream(pattern) << "<cv2_application>\n" << text << "</cv2_application>\n";
    EXPECT_EQ(std::system((std::string("xmllint --noout ") + pattern).c_str()), 0);
    std::remove(pattern);
}

TEST(ResourceManager, UnknownGpsCodesAreNamedWithTheirNumber)
{
    TResourceManager manager;
    const struct {
        int code;
        const char *word;
    } cases[] = {{1, "off"}, {2, "invalid"}, {3, "locked"}, {4, "unlocked"}, {9, "unknown(9)"}, {-2, "unknown(-2)"}};
    // One manager takes all the codes in turn, so each must replace the one before.
    for (const auto &c : cases) {
        TNamedSubjects::GpsHandlee.Notify(c.code);
        const std::string text = Status(manager);
        // The opening tag is part of the search text, because "locked" alone would also be found
        // inside "unlocked".
        EXPECT_NE(text.find(std::string("<gps>\n          <status>") + c.word + "</status>\n        </gps>\n"),
                  std::string::npos)
            << c.code;
        // The number is kept as it came, even when it has no word of its own.
        EXPECT_EQ(manager.GetGpsStatus(), c.code);
    }
}

TEST(ResourceManager, StopsCountingWhenDestroyed)
{
    {
        TResourceManager manager;
    }
    // Its observers are gone: notifying the subjects must not touch them.
    TNamedSubjects::Conn.Notify(0);
    TNamedSubjects::GpsHandlee.Notify(2);
    TResourceManager fresh;
    // The 2 sent above does not show up here: the status lives in the manager, not in the subject.
    EXPECT_EQ(fresh.GetGpsStatus(), 1);
}

}  // namespace
