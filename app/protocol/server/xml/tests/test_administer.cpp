// administer: the actions file as a table, and the command through real
// command sets with a temporary "administer.xml" and the real /bin/sh.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TProtocolFixture.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/TCdataSection.h"
#include "protocol/server/xml/TXmlDataProtocolFactory.h"
#include "protocol/server/xml/commands/TAdminister.h"

namespace {

// The administrator's login as the reply echoes it, with the secret left empty. Tests compare
// whole replies against header, Result and trailer, so each blank and newline here counts.
const std::string AdministerHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string AdministerTrailer = "</command_set_result>";

// Attributes are pasted straight after the tag name, so they need a leading blank, as in "
// background='yes'". Nothing is escaped: names and parameters must already be valid XML text.
std::string Action(const std::string &name, const std::vector<std::string> &parameters = {},
                   const std::string &attributes = "")
{
    std::string action = "<action" + attributes + "><name>" + name + "</name>";
    for (const std::string &parameter : parameters)
        action += "<parameter>" + parameter + "</parameter>";
    return action + "</action>";
}

std::string Administer(const std::string &actions)
{
    return "<command type='administer'><actions>" + actions + "</actions></command>";
}

// The lines bring their own indentation and final newline. An empty string gives the empty result
// element expected for a request without actions.
std::string Result(const std::string &lines)
{
    return "  <command type='administer'>\n    <result>\n" + lines + "    </result>\n  </command>\n";
}

// Success means that the shell ran the command, not that the command returned 0: exit status 3
// still goes with success. The response is pasted raw, so output that needs splitting or replacing
// cannot be expected through this helper.
std::string Ran(const std::string &name, int code, const std::string &response)
{
    return "      <action>\n        <name>" + name + "</name>\n        <success/>\n        <code>" +
           std::to_string(code) + "</code>\n        <response><![CDATA[" + response +
           "]]></response>\n      </action>\n";
}

// A failure of one action only. It carries neither code nor response, and the actions after it
// still get their own entries.
std::string AdministerFailed(const std::string &name, int id, const std::string &text)
{
    return "      <action>\n        <name>" + name + "</name>\n        <failure id='" + std::to_string(id) + "'>" +
           text + "</failure>\n      </action>\n";
}

// Polls up to 2000 times with 10 ms between checks, so it gives up after at least 20 seconds.
// Background jobs outlive the reply, and a fixed sleep would be either slow or too short.
bool Eventually(const std::function<bool()> &condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool Exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs in the test directory, where the command looks for its file.
class Administer_ : public TProtocolFixture {
protected:
    // The working directory belongs to the whole process, so the old one is saved for the
    // destructor. The listing is taken before a test writes anything, which lets Left subtract the
    // files of the set-up.
    Administer_()
    {
        char here[4096];
        Previous = getcwd(here, sizeof here) != nullptr ? here : "/";
        if (chdir(Directory.Directory().c_str()) != 0)
            ADD_FAILURE() << "chdir";
        Initial = Directory.Entries();
    }
    // This body runs before the base class is destroyed, so the process has left the test
    // directory by then.
    ~Administer_() override
    {
        if (chdir(Previous.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    // Replaces the whole file with the given definitions inside the root element that the loader
    // accepts.
    void Actions(const std::string &actions) { WriteFile(Directory.Path("administer.xml"), "<administer>" + actions + "</administer>"); }
    // What is in the directory besides the files of the set-up and the
    // actions file: left-over output files.
    std::vector<std::string> Left()
    {
        std::vector<std::string> left;
        // The length check comes before the suffix comparison because size() - 4 would wrap around
        // for shorter names.
        for (const std::string &entry : Directory.Entries()) {
            // The databases' write-ahead logs come and go with their readers.
            const bool log = entry.size() > 4 && (entry.compare(entry.size() - 4, 4, "-wal") == 0 ||
                                                  entry.compare(entry.size() - 4, 4, "-shm") == 0);
            bool known = entry == "administer.xml" || entry == "reply.xml" || log;
            for (const std::string &initial : Initial)
                known = known || entry == initial;
            if (!known)
                left.push_back(entry);
        }
        return left;
    }
    std::string Previous;
    std::vector<std::string> Initial;
};

using ActionsFile = Administer_;

// Calls the loader directly, without login or request, and goes from a missing file through broken
// ones to a full table.
TEST_F(ActionsFile, LoadsAsATable)
{
    std::vector<TAdministerAction> table;
    int code = 0;
    EXPECT_FALSE(TAdminister::LoadActionTable("administer.xml", table, code));
    EXPECT_EQ(code, 33);
    // An empty file is treated like a missing one: same code 33 and same log line, which is why
    // the log count below is 2.
    WriteFile("administer.xml", "");
    // Reset so that the 33 of the call before cannot satisfy the next check.
    code = 0;
    EXPECT_FALSE(TAdminister::LoadActionTable("administer.xml", table, code));
    EXPECT_EQ(code, 33);
    EXPECT_EQ(Log.Count("File administer.xml is not available"), 2);
    // The action element is never closed, so the file opens but does not parse, which gives 34
    // instead of 33.
    WriteFile("administer.xml", "<administer><action><name>x</name></administer>");
    code = 0;
    table.clear();
    EXPECT_FALSE(TAdminister::LoadActionTable("administer.xml", table, code));
    EXPECT_EQ(code, 34);
    EXPECT_EQ(Log.Count("Parser failed: "), 1);
    // Well-formed XML under another root element is no error; its actions are simply not taken.
    WriteFile("administer.xml", "<actions><action><name>x</name><command>c</command></action></actions>");
    // Cleared so that the check for an empty table does not depend on what the failed load left
    // behind.
    table.clear();
    EXPECT_TRUE(TAdminister::LoadActionTable("administer.xml", table, code));
    EXPECT_TRUE(table.empty());

    // Entries keep the order of the file, duplicates stay separate (both named "a"), blanks around
    // a name survive, and an unknown element is skipped without failing the load.
    WriteFile("administer.xml",
              "<administer>\n"
              " <action background='yes'><name>a</name><command>ca</command><output>oa</output></action>\n"
              " <action background='no'><name> b </name><command>x &amp; y\nz</command></action>\n"
              " <action background=''><name>c</name><parameter>a</parameter><parameter></parameter>"
              "<parameter>c</parameter><parameter/></action>\n"
              " <action background='YES'><name>d</name></action>\n"
              " <action><name>e</name><other>ignored</other></action>\n"
              " <action><name>a</name><command>second</command></action>\n"
              "</administer>");
    table.clear();
    ASSERT_TRUE(TAdminister::LoadActionTable("administer.xml", table, code));
    ASSERT_EQ(table.size(), 6u);
    // Only the exact value 'yes' gives 0. Any other value given here, be it 'no', an empty one or
    // 'YES', gives 1, and a missing attribute gives 2.
    const int modes[] = {0, 1, 1, 1, 2, 2};
    const char *names[] = {"a", " b ", "c", "d", "e", "a"};
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].Background, modes[i]) << i;
        EXPECT_EQ(table[i].Name, names[i]) << i;
        EXPECT_EQ(table[i].ErrorCode, 0);
        EXPECT_EQ(table[i].ExitStatus, 0);
    }
    EXPECT_EQ(table[0].Command, "ca");
    EXPECT_EQ(table[0].OutputFile, "oa");
    // A value the parser splits is kept whole.
    EXPECT_EQ(table[1].Command, "x & y\nz");
    // Four parameter elements give three entries: the empty pair of tags keeps its place as "",
    // while the self-closing one at the end adds nothing.
    EXPECT_EQ(table[2].Parameters, (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(table[5].Command, "second");
}

TEST_F(Administer_, RunsTheDefinitionsOfTheRequestedNamesAndAnswersPerAction)
{
    // The parentheses matter because the output redirection is appended to the end of the command
    // line. Without them it would cover only the last command, and "out" would miss the response.
    Actions("<action><name>echo</name><command>echo</command><parameter>def1</parameter></action>"
            "<action><name>three</name><command>(echo out; exit 3)</command></action>"
            "<action><name>missing</name><command>no_such_program_x1</command></action>"
            "<action><name>twice</name><command>(touch first_ran; echo first)</command><output>tw</output></action>"
            "<action><name>twice</name><command>echo second</command></action>");
    bool result = false;
    // The request sets the order of the answers, and one name may be asked for twice. Parameters
    // of the definition come before those of the request, giving "def1 req1 req2"; the second echo
    // prints just "def1", so request parameters do not stick to the table. "twice" has two
    // definitions but one answer, that of the last.
    const std::string reply = Run(AsAdministrator(Administer(
                                      Action("echo", {"req1", "req2"}) + Action("unknown") + Action("three") +
                                      Action("missing") + Action("twice") + Action("echo"))),
                                  &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(reply, AdministerHeader +
                         Result(Ran("echo", 0, "def1 req1 req2\n") +
                                AdministerFailed("unknown", 37, "SPECIFIED_ADMINISTER_ACTION_DOES_NOT_EXIST") +
                                Ran("three", 3, "out\n") + AdministerFailed("missing", 35, "UNABLE_TO_EXECUTE_SHELL") +
                                Ran("twice", 0, "second\n") + Ran("echo", 0, "def1\n")) +
                         AdministerTrailer);
    EXPECT_EQ(Log.Count("Unable to find administer command unknown"), 1);
    // Both definitions of "twice" ran; every output file is gone.
    EXPECT_EQ(Left(), std::vector<std::string>{"first_ran"});
}

TEST_F(Administer_, TheShellStartsCleanAndLongOutputIsCut)
{
    // The first action prints the signal state and open descriptors that the shell's children see.
    // The second writes 1048600 bytes, 24 more than the limit of 1048576.
    Actions("<action><name>status</name><command>(grep -E '^Sig(Blk|Ign)' /proc/self/status; ls /proc/self/fd)</command></action>"
            "<action><name>long</name><command>head -c 1048600 /dev/zero | tr '\\0' a</command></action>");
    // What the application's threads may hold: blocked and ignored signals,
    // and descriptors without close-on-exec.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    // An ignored signal stays ignored across exec, unlike one with a handler, so the command has
    // to reset it for the child.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &saved);
    // dup2 leaves close-on-exec off on the copy, so descriptor 57 would reach the shell unless it
    // is closed on the way.
    const int held = dup2(2, 57);
    // Has to run while the mask, the ignored signal and the descriptor are in place; they are
    // undone right after, before any check can end the test.
    const std::string reply = Run(AsAdministrator(Administer(Action("status") + Action("long"))));
    close(held);
    sigaction(SIGUSR2, &saved, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_NE(reply.find("SigBlk:\t0000000000000000\n"), std::string::npos) << reply;
    // None of the 31 standard signals ignored (the C library keeps two of
    // its own real-time ones).
    const std::string::size_type ignored = reply.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos);
    // The offset 8 skips "SigIgn:" and the tab, and 16 hex digits follow. Signal n is bit n - 1,
    // so the mask 0x7FFFFFFF keeps signals 1 to 31.
    EXPECT_EQ(std::stoull(reply.substr(ignored + 8, 16), nullptr, 16) & 0x7FFFFFFFull, 0u) << reply.substr(ignored, 24);
    // ls writes one name per line when its output is no terminal, so an inherited descriptor would
    // stand alone on a line.
    EXPECT_EQ(reply.find("\n57\n"), std::string::npos) << reply;
    const std::string cut = "<response><![CDATA[" + std::string(1048576, 'a') + "\n[response cut at 1048576 bytes]]]>";
    EXPECT_NE(reply.find(cut), std::string::npos);
    EXPECT_EQ(Left(), std::vector<std::string>());
}

// Such a failure stands directly in the result, outside any action element, and also ends the
// command set. The file does not exist yet for the first run.
TEST_F(Administer_, AFileThatCannotBeReadOrParsedFailsTheCommandBeforeAnyRun)
{
    bool result = true;
    EXPECT_EQ(Run(AsAdministrator(Administer(Action("echo")))),
              AdministerHeader + Result("      <failure id='33'>UNABLE_TO_OPEN_ADMINISTER_XML_FILE</failure>\n") +
                  "  <command_set_error>Not continuing because of the error above</command_set_error>\n" +
                  AdministerTrailer);
    WriteFile("administer.xml", "<administer><action>");
    EXPECT_NE(Run(AsAdministrator(Administer(Action("echo"))), &result)
                  .find("<failure id='34'>UNABLE_TO_PARSE_INTERNAL_ADMINISTER_CONFIGURATION</failure>"),
              std::string::npos);
    EXPECT_FALSE(result);
    // A table without entries and a request without actions are both valid, and the command
    // succeeds with an empty result.
    Actions("");
    EXPECT_EQ(Run(AsAdministrator(Administer("")), &result), AdministerHeader + Result("") + AdministerTrailer);
    EXPECT_TRUE(result);
}

TEST_F(Administer_, OutputThatIsNoXmlTextStillGivesAWellFormedReply)
{
    // After XML and printf have decoded it, the output is a]]>b, the byte 1, c and a newline.
    Actions("<action><name>odd</name><command>printf 'a]]&gt;b\\001c\\n'</command></action>");
    const std::string reply = Run(AsAdministrator(Administer(Action("odd"))));
    // The "]]>" is split over two CDATA sections so that it cannot end the first one early, and
    // the control byte, which XML forbids, becomes a question mark.
    EXPECT_NE(reply.find("<response><![CDATA[a]]]]><![CDATA[>b?c\n]]></response>"), std::string::npos) << reply;
    EXPECT_EQ(XmlLint(reply), "");
}

TEST_F(Administer_, BackgroundRunsAnswerAtOnceAndTheJobRemovesItsFile)
{
    // "later" leaves the mode open, so the request's background='yes' applies. "fixed" says 'no'
    // in its definition, which wins over the request, so it is awaited and its response returned.
    Actions("<action><name>later</name><command>sleep 0.3; touch done_marker</command></action>"
            "<action background='no'><name>fixed</name><command>echo fixed</command></action>");
    bool result = false;
    const std::string reply = Run(AsAdministrator(Administer(Action("later", {}, " background='yes'") +
                                                             Action("fixed", {}, " background='yes'"))),
                                  &result);
    EXPECT_TRUE(result);
    // A background answer has code 0 and no response element, as the job is still sleeping when
    // the reply is built.
    EXPECT_EQ(reply, AdministerHeader +
                         Result("      <action>\n        <name>later</name>\n        <success/>\n        "
                                "<code>0</code>\n      </action>\n" +
                                Ran("fixed", 0, "fixed\n")) +
                         AdministerTrailer);
    EXPECT_TRUE(Eventually([] { return Exists("done_marker"); }));
    // The output file goes away only after the job has ended, possibly later than the marker
    // appears, so this is polled too.
    EXPECT_TRUE(Eventually([this] { return Left() == std::vector<std::string>{"done_marker"}; }));
}

TEST_F(Administer_, ConcurrentRunsOfOneActionKeepTheirOutputsApart)
{
    // The sleep makes both runs overlap. The parameter lands after the last word, so the shell
    // sees "sleep 0.2; echo thread0".
    Actions("<action><name>say</name><command>sleep 0.2; echo</command></action>");
    std::string replies[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([this, i, &replies] {
            // Each thread has its own protocol object and writes only its own reply slot; the main
            // thread reads them after the joins.
            TXmlDataProtocolFactory factory;
            std::unique_ptr<IDataProtocol> protocol(factory.CreateDataProtocol());
            replies[i] = RunOn(*protocol, AsAdministrator(Administer(Action("say", {"thread" + std::to_string(i)}))));
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(replies[i],
                  AdministerHeader + Result(Ran("say", 0, "thread" + std::to_string(i) + "\n")) + AdministerTrailer);
    EXPECT_EQ(Left(), std::vector<std::string>());
}

// Parameters are joined with blanks and not quoted, so the ";" and "|" of the request act as shell
// syntax. The line becomes two commands: cat of /dev/null, then df piped into grep.
TEST_F(Administer_, ThePcsQueryShapeReachesTheShellAsItIs)
{
    Actions("<action><name>show</name><command>cat</command></action>");
    mkdir(Directory.Path("bin").c_str(), 0700);
    WriteFile(Directory.Path("bin/df"), "#!/bin/sh\nprintf 'Filesystem Size\\n/dev/a 1G /\\n/dev/b 8G /data\\n'\n");
    chmod(Directory.Path("bin/df").c_str(), 0700);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (Directory.Path("bin") + ":" + path).c_str(), 1);
    const std::string reply =
        Run(AsAdministrator(Administer(Action("show", {"/dev/null;", "df", "-h|grep", "/data"}))));
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(reply, AdministerHeader + Result(Ran("show", 0, "/dev/b 8G /data\n")) + AdministerTrailer);
    EXPECT_EQ(Log.Count("Executing command line: cat /dev/null; df -h|grep /data > ."), 1) << Log.Text();
    EXPECT_EQ(Log.Count(" 2>&1 \n"), 0);
}

// Each refused user lacks one half: "anonymous" and "blank" are granted the right but have an
// empty secret, while "plain" has a secret and is granted nothing here.
TEST_F(Administer_, OnlyALoginWithASecretAndAnExplicitGrantRunsIt)
{
    Actions("<action><name>mark</name><command>touch ran_marker</command></action>");
    ASSERT_TRUE(Security()->AddRight("anonymous", 1, 47));
    ASSERT_TRUE(Security()->AddUser("blank", "", ""));
    ASSERT_TRUE(Security()->AddRight("blank", 1, 47));
    ASSERT_TRUE(Security()->AddUser("plain", "p", ""));
    const struct {
        std::string user;
        std::string secret;
    } cases[] = {{"anonymous", ""}, {"blank", ""}, {"plain", "p"}};
    for (const auto &c : cases) {
        bool result = true;
        const std::string reply = Run(As(c.user, c.secret, Administer(Action("mark"))), &result);
        EXPECT_FALSE(result) << c.user;
        // The refusal is written out in full because its indentation differs from what Result
        // builds. The secret is blank in the reply even for "plain", who sent one.
        EXPECT_EQ(reply,
                  "<command_set_result>\n  <user>\n    <name>" + c.user + "</name>\n    <secret></secret>\n  </user>\n"
                  " <command type='administer'>\n   <result>\n     <failure>User " + c.user +
                      " has no right to perform requested action, or " + c.user +
                      "&apos;s secret is invalid.</failure>\n   </result>\n </command>\n"
                      "  <command_set_error>Not continuing because of the error above</command_set_error>\n" +
                      AdministerTrailer)
            << c.user;
    }
    EXPECT_FALSE(Exists("ran_marker"));
    // The same action run by the administrator does create the marker, which proves that its
    // absence before came from the refusals and not from a broken definition.
    Run(AsAdministrator(Administer(Action("mark"))));
    EXPECT_TRUE(Exists("ran_marker"));
}

}  // namespace

namespace {

TEST(CdataSection, KeepsXmlCharactersAndReplacesTheRest)
{
    // Every byte of a rejected sequence becomes its own question mark: an overlong form (C0 AF)
    // gives two, U+FFFE and a lone surrogate give three each. The explicit length 5 is needed
    // because the literal contains a null byte.
    const struct {
        std::string raw;
        std::string text;
    } cases[] = {
        {"plain <&> text\t\r\n", "plain <&> text\t\r\n"},
        {"\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9 \xF0\x9F\x98\x80"},
        {std::string("a\0b\x01\x1F", 5), "a?b??"},
        {"\xC3", "?"},
        {"\xC0\xAF", "??"},
        {"\xEF\xBF\xBE", "???"},
        {"\xED\xA0\x80", "???"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCdataSection::XmlCharacters(c.raw), c.text) << c.raw;
    // Each "]]>" is cut between "]]" and ">", so two in a row give three sections holding "]]",
    // ">]]" and ">".
    EXPECT_EQ(TCdataSection::Wrap("]]>]]>"), "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");
}

}  // namespace
