// The protocol and the command set: the reply envelope, the order of
// execution, unknown types, documents that are not accepted, the byte
// buffer, the peer address, the trusted identity, and a large document read
// where it stands.
#include <gtest/gtest.h>

#include <string>

#include "TAllocationCount.h"
#include "TProbeCommands.h"
#include "TProtocolFixture.h"
#include "configuration/TConfiguration.h"
#include "core/TExpatParser.h"
#include "core/TStringResponse.h"
#include "protocol/server/xml/TXmlDataProtocol.h"

namespace {

// The opening shared by replies to documents that name chief. The secret element is empty although
// the request carries a secret, so comparing against this text also checks that the secret is not
// echoed. The string ends after the user element, and the first command follows at once.
const std::string Header = "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
// It stands beside the command elements, indented by two spaces. It follows a failed command even
// when no further command was waiting, as the single get_status cases below show.
const std::string StopLine = "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
const std::string Trailer = "</command_set_result>";

// Puts success at four spaces, level with result, which is how add_user replies. Commands that
// indent it by six spaces, such as get_user_list, are written out in their tests. The type is
// inserted as it is, so a caller would have to pass it already escaped.
std::string Success(const std::string &type)
{
    return "  <command type='" + type + "'>\n    <result>\n    <success/>\n    </result>\n  </command>\n";
}

// Has the same four-space layout as Success. The failures for an unknown type, a thrown exception
// and get_status use six spaces, so this helper does not fit them.
std::string Failure(const std::string &type, const std::string &message)
{
    return "  <command type='" + type + "'>\n    <result>\n    <failure>" + message +
           "</failure>\n    </result>\n  </command>\n";
}

// GoogleTest builds a new fixture object for each test, so the probes are installed and removed
// around every single test. The constructor body runs after the base is built and the destructor
// body before the base is torn down, so the probes exist only while TProtocolFixture is whole.
class CommandSet : public TProtocolFixture {
protected:
    CommandSet() { InstallProbeCommands(); }
    ~CommandSet() override { RemoveProbeCommands(); }
};

TEST_F(CommandSet, FullSetWithUserMeasurementAndTwoCommandsGivesTheExactReply)
{
    // Starts at the opposite of the expected value, so a run that leaves it unwritten fails the
    // check below. Most tests here do the same.
    bool result = false;
    const std::string reply = Run(
        "<command_set>\n <description>nightly</description>\n"
        " <user><name>chief</name><secret>Chief-Secret</secret></user>\n"
        " <measurement><name>site</name><version>3</version></measurement>\n"
        " <command type='add_user'><user>olga</user><secret>pw-1</secret></command>\n"
        " <command type=' get_user_list extra'><description>list</description></command>\n"
        "</command_set>",
        &result);
    EXPECT_TRUE(result);
    // The type ' get_user_list extra' comes back as get_user_list: the leading space and the
    // second word are dropped. The row for olga shows that the first command had taken effect
    // before the second ran. The descriptions and the measurement leave no trace in the reply, and
    // listed secrets are masked.
    EXPECT_EQ(reply, Header + Success("add_user") +
                         "  <command type='get_user_list'>\n    <result>\n      <success/>\n"
                         "      <user id='0'>\n        <name>chief</name>\n        <secret>******</secret>\n      </user>\n"
                         "      <user id='1'>\n        <name>anonymous</name>\n        <secret>******</secret>\n      </user>\n"
                         "      <user id='2'>\n        <name>olga</name>\n        <secret>******</secret>\n      </user>\n"
                         "    </result>\n  </command>\n" +
                         Trailer);
    // An empty string means that the lint had nothing to report.
    EXPECT_EQ(XmlLint(reply), "");
}

TEST_F(CommandSet, AFailingCommandStopsTheSetAndTheRestIsNotRun)
{
    bool result = true;
    const std::string reply = Run(AsAdministrator("<command type='add_user'><user>first</user><secret>s1</secret></command>"
                                                  "<command type='add_user'><secret>s2</secret></command>"
                                                  "<command type='add_user'><user>third</user><secret>s3</secret></command>"),
                                  &result);
    EXPECT_FALSE(result);
    // The second command lacks its user element and fails. The first keeps its success entry,
    // because a later failure does not take back what has run, and the third gets no entry at all.
    EXPECT_EQ(reply, Header + Success("add_user") + Failure("add_user", "User was not specified") + StopLine + Trailer);
    TTextRows users;
    // Asks the security store directly, since a reply that omits the third command would not prove
    // that it had no effect.
    ASSERT_TRUE(Security()->GetUserList(users));
    for (const auto &row : users)
        EXPECT_NE(row[0], "third");
}

TEST_F(CommandSet, AnUnknownTypeSwallowsTheRestOfTheDocument)
{
    // The second field is the type as the reply must show it. A command with no type attribute
    // counts as unknown with an empty type, and get_time_x shows that a known name followed by
    // more letters is no match. The last case needs double quotes around its value to hold a bare
    // apostrophe; the reply quotes with single quotes, so there it must become &apos;.
    const struct {
        const char *element;
        const char *shown;
    } cases[] = {
        {"<command type='boot'/>", "boot"},
        {"<command type='invalid'/>", "invalid"},
        {"<command type='wildcard'/>", "wildcard"},
        {"<command/>", ""},
        {"<command type='get_time_x'/>", "get_time_x"},
        {"<command type=\"a&amp;b'c\"/>", "a&amp;b&apos;c"},
    };
    for (const auto &c : cases) {
        bool result = true;
        // The user and the commands after the unknown one are never read.
        const std::string reply = Run(std::string("<command_set>") + c.element +
                                          "<user><name>chief</name><secret>Chief-Secret</secret></user>"
                                          "<command type='add_user'><user>late</user><secret>x</secret></command>"
                                          "</command_set>",
                                      &result);
        EXPECT_FALSE(result) << c.element;
        // The name is anonymous because the user element stands after the unknown command, so
        // chief has not been read when the reply is written.
        EXPECT_EQ(reply, "<command_set_result>\n  <user>\n    <name>anonymous</name>\n    <secret></secret>\n  </user>\n"
                         "  <command type='" + std::string(c.shown) +
                             "'>\n    <result>\n      <failure>This type of command is unknown and thus "
                             "unsupported</failure>\n    </result>\n  </command>\n" +
                             StopLine + Trailer)
            << c.element;
        EXPECT_EQ(XmlLint(reply), "") << c.element;
    }
    EXPECT_GE(Log.Count("The command: boot is unknown.\nCheck the CommandTable in command file"), 1);
}

TEST_F(CommandSet, DocumentsThatAreNotAcceptedGetOnlyOneTextAndRunNothing)
{
    // Inside a command that comes after a good one: 100 000 levels.
    std::string deep = "<command_set>\n<command type='add_user'><user>a</user><secret>b</secret></command>\n"
                       "<command type='get_status'>";
    for (int level = 0; level < 100000; ++level)
        deep += "<a>";
    deep += "x";
    for (int level = 0; level < 100000; ++level)
        deep += "</a>";
    deep += "</command></command_set>";
    const struct {
        std::string document;
        std::string reply;
    } cases[] = {
        {"<command_set><user><name>x</name>", "no element found at line 1"},
        {"<command_set><user><name", "unclosed token at line 1"},
        {"", "no element found at line 1"},
        {"<command_set>\n<command type='add_user'><user>a</user><secret>b</secret></command>\n<oops></command_set>",
         "mismatched tag at line 3"},
        {"<!DOCTYPE command_set [<!ENTITY who 'chief'>]>\n<command_set><user><name>&who;</name></user></command_set>",
         "document type declaration not allowed at line 1"},
        {"<?xml version='1.0'?>\n<!DOCTYPE command_set SYSTEM 'file:///etc/passwd'><command_set/>",
         "document type declaration not allowed at line 2"},
        {deep, "document nested deeper than 64 elements at line 3"},
    };
    for (const auto &c : cases) {
        bool result = true;
        EXPECT_EQ(Run(c.document, &result), c.reply) << c.document;
        EXPECT_FALSE(result);
    }
    TTextRows users;
    ASSERT_TRUE(Security()->GetUserList(users));
    // The two are chief and anonymous, who are there from the start, as the exact listing in the
    // first test shows.
    EXPECT_EQ(users.size(), 2u) << "no command of a refused document ran";
}

TEST_F(CommandSet, DocumentsOverTheLimitsRunNothingAndNameTheLimit)
{
    // Both limits are small enough to be crossed one at a time: the three-command document stays
    // within 300 bytes, and the oversized one holds a single command.
    TCommandSetLimits limits;
    limits.MaxBytes = 300;
    limits.MaxCommands = 2;
    TXmlDataProtocol protocol(new TExpatParser(), true, limits);
    const std::string add = "<command type='add_user'><user>u</user><secret>s</secret></command>";
    const std::string small = AsAdministrator(add + "<command type='get_time'/>");
    // Without this guard a longer AsAdministrator wrapper could push the document over the byte
    // limit and the test would fail for the wrong reason. The document holds exactly two commands,
    // so it also shows that a count equal to MaxCommands is accepted.
    ASSERT_LE(small.size(), 300u);
    bool result = false;
    std::string reply = RunOn(protocol, small, &result);
    EXPECT_TRUE(result) << reply;
    // The 2 is the indent before the command element: the first command entry must directly follow
    // the header.
    EXPECT_EQ(reply.find("<command type='add_user'>"), Header.size() + 2) << reply;

    // remove_user comes first on purpose. If commands ran until the count was exceeded, user u
    // would be gone, and the query further down would show it.
    const std::string three = AsAdministrator("<command type='remove_user'><user>u</user></command>" +
                                              std::string("<command type='get_time'/><command type='get_time'/>"));
    ASSERT_LE(three.size(), 300u);
    reply = RunOn(protocol, three, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, "command set with more commands than limits/command_set/max_commands (2)");

    // The 300 filler characters alone use up the limit, so the surrounding tags put the document
    // over it whatever their length.
    const std::string large = AsAdministrator("<description>" + std::string(300, 'x') + "</description>" +
                                              "<command type='remove_user'><user>u</user></command>");
    reply = RunOn(protocol, large, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, "command set larger than limits/command_set/max_bytes (300 bytes)");
    EXPECT_EQ(QueryOne(Directory.Path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='u'"), "1")
        << "neither refused document removed the user";

    // What the NUL ends is not counted.
    const std::string remove = AsAdministrator("<command type='remove_user'><user>u</user></command>");
    // The NUL is built with the count constructor because a string literal would end at it. The
    // 400 bytes behind it would break the 300 byte limit if they were counted; here the command
    // must run and remove the user.
    reply = RunOn(protocol, remove + std::string(1, '\0') + std::string(400, 'y'), &result);
    EXPECT_TRUE(result) << reply;
    EXPECT_EQ(QueryOne(Directory.Path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='u'"), "0");
}

// A field a client writes and the server echoes, logs or looks up is
// limited: past it the document gets the plain error text with the line,
// before any command of it runs; at the limit it is read.
TEST_F(CommandSet, AFieldPastItsLimitRefusesTheDocumentBeforeAnyCommandRuns)
{
    TCommandSetLimits limits;
    limits.MaxFieldBytes = 100;
    TXmlDataProtocol protocol(new TExpatParser(), true, limits);
    const std::string add = "<command type='add_user'><user>u</user><secret>s</secret></command>";
    // One byte past the limit of 100; the last part of the test uses exactly 100 and expects it to
    // be read.
    const std::string over(101, 'o');
    const struct {
        std::string document;
        std::string reply;
    } cases[] = {
        {AsAdministrator(add + "\n<command type='" + over + "'/>"),
         "value of attribute 'type' of element 'command' longer than 100 bytes at line 2"},
        {AsAdministrator(add + "<command type='get_time' note='" + over + "'/>"),
         "value of attribute 'note' of element 'command' longer than 100 bytes at line 1"},
        {AsAdministrator(add + "<user><name>" + over + "</name></user>"),
         "//command_set/user/name longer than 100 bytes at line 1"},
        {AsAdministrator(add + "<user><secret>" + over + "</secret></user>"),
         "//command_set/user/secret longer than 100 bytes at line 1"},
        {AsAdministrator(add + "<measurement><name>" + over + "</name></measurement>"),
         "//command_set/measurement/name longer than 100 bytes at line 1"},
        {AsAdministrator(add + "<measurement><version>" + over + "</version></measurement>"),
         "//command_set/measurement/version longer than 100 bytes at line 1"},
    };
    for (const auto &c : cases) {
        bool result = true;
        EXPECT_EQ(RunOn(protocol, c.document, &result), c.reply);
        EXPECT_FALSE(result);
    }
    EXPECT_EQ(QueryOne(Directory.Path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='u'"), "0")
        << "no command of a refused document ran";
    // At the limit the field is read: an unknown type of 100 bytes is
    // answered as unknown, after the command before it ran.
    const std::string reply = RunOn(protocol, AsAdministrator(add + "<command type='" + std::string(100, 't') + "'/>"));
    EXPECT_NE(reply.find("<command type='" + std::string(100, 't') +
                         "'>\n    <result>\n      <failure>This type of command is unknown and thus unsupported"),
              std::string::npos)
        << reply;
    // The add_user ahead of the unknown type ran this time: an unknown type is a failure at its
    // place in the set, while an overlong field refuses the whole document.
    EXPECT_EQ(QueryOne(Directory.Path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='u'"), "1");
}

// However many places of a document the parse remarks on, its request
// writes one line: the first remark, with the count of the rest and where
// the document came from; a remark quoting a long name shows its start.
TEST_F(CommandSet, TheRemarksOnOneDocumentAreOneLogLine)
{
    // With command_set, command and description around them, 61 nested elements reach level 64,
    // the deepest that is accepted. One more would get the document refused instead of remarked
    // on.
    std::string nested = "<command type='get_event'><description>";
    for (int i = 0; i < 61; ++i)
        nested += "<x>";
    for (int i = 0; i < 61; ++i)
        nested += "</x>";
    Run(AsAdministrator(nested + "</description></command>"), nullptr, "127.0.0.9");
    EXPECT_EQ(Log.Count("Unexpected..."), 1) << Log.Text();
    // Each of the 61 elements draws a remark at its start and another at its end, 122 in all: the
    // first is written out and 121 are counted.
    EXPECT_EQ(Log.Count("Unexpected... (and 121 more remarks on the document from 127.0.0.9)"), 1) << Log.Text();
    const std::string name(5000, 'n');
    Run(AsAdministrator("<user><" + name + "/></user><command type='get_time'/>"));
    // Rebuilds the whole remark to get its size: 24 bytes before the name, 5000 for the name and
    // 41 after it, 5065 together. The log is expected to hold the first 64 bytes, so 40 letters of
    // the name, followed by the full size.
    const std::string remark = "Unexpected element name " + name + " in TCommandSet::TStateUser::StartElement";
    // On failure only the last 3000 characters of the log are printed. The comparison keeps the
    // unsigned subtraction from wrapping round when the log is shorter.
    EXPECT_EQ(Log.Count(remark.substr(0, 64) + "... (" + std::to_string(remark.size()) + " bytes)"), 1)
        << Log.Text().substr(Log.Text().size() > 3000 ? Log.Text().size() - 3000 : 0);
    EXPECT_EQ(Log.Count(name), 0);
}

// Kept as they always were: any root element is read as a command set,
// and what follows a NUL is not read.
TEST_F(CommandSet, AnyRootElementIsACommandSetAndANulEndsTheDocument)
{
    // In the first case the commands sit one level deeper, inside a command_set within the foreign
    // root, and still run. In the third, the broken tag after the NUL would be an error if it were
    // read. In the last, the NUL cuts the root tag itself, so no command is reached.
    const struct {
        std::string document;
        bool runs;
    } cases[] = {
        {"<anything>" + AsAdministrator("<command type='get_time'/>") + "</anything>", true},
        {"<x><user><name>chief</name></user><command type='get_time'/></x>", true},
        {AsAdministrator("<command type='get_time'/>") + std::string(1, '\0') + "<oops", true},
        {std::string("<command_set") + std::string(1, '\0') + "><command type='get_time'/></command_set>", false},
    };
    for (const auto &c : cases) {
        const std::string reply = Run(c.document);
        EXPECT_EQ(reply.find("<command type='get_time'>") != std::string::npos, c.runs) << reply;
    }
}

TEST_F(CommandSet, TheConfiguredLimitsReachTheFactorysProtocols)
{
    // The blanks around 100 are deliberate: the value must be read as a number despite them.
    WriteFile(Directory.Path("limits.xml"),
              "<cv2app><limits><command_set><max_bytes> 100 </max_bytes><max_commands>1</max_commands>"
              "</command_set></limits></cv2app>");
    ASSERT_TRUE(TConfiguration::Instance()->LoadValues(Directory.Path("limits.xml").c_str()));
    // With its tags this document is 154 bytes long and holds no command, so only the byte limit
    // can refuse it.
    EXPECT_EQ(Run("<command_set><description>" + std::string(100, 'd') + "</description></command_set>"),
              "command set larger than limits/command_set/max_bytes (100 bytes)");
    // This one is 79 bytes long, within the 100 allowed, so the refusal must come from its second
    // command.
    EXPECT_EQ(Run("<command_set><command type='get_time'/><command type='get_time'/></command_set>"),
              "command set with more commands than limits/command_set/max_commands (1)");
}

// Needs no fixture, as it looks only at a default-constructed limits object. The 8 MiB document of
// the next test depends on the byte default being at least that large.
TEST(CommandSetLimits, DefaultsHoldWhatThePcSends)
{
    TCommandSetLimits limits;
    EXPECT_EQ(limits.MaxBytes, 32ull * 1024 * 1024);
    EXPECT_EQ(limits.MaxCommands, 256u);
}

TEST_F(CommandSet, ALargeDocumentIsParsedWhereItStandsWithoutACopy)
{
    // 8 MiB of a comment the parser passes over: read where it stands, the
    // request is held once while parsed, so nothing the protocol allocates
    // comes near its size (a copy for the parser held it twice).
    const std::string document =
        AsAdministrator("<!--" + std::string(8 * 1024 * 1024, 'c') + "--><command type='get_user_list'/>");
    bool result = false;
    std::string reply;
    std::size_t largest = 0;
    {
        // The inner scope keeps the building of the document and the messages of the checks out of
        // the count. The figure has to be taken before the counter goes out of scope, and the
        // reply is declared outside so that it can be checked afterwards.
        TAllocationCount count;
        reply = Run(document, &result);
        largest = count.Largest();
    }
    EXPECT_TRUE(result) << reply.substr(0, 500);
    EXPECT_NE(reply.find("<name>chief</name>"), std::string::npos) << reply.substr(0, 500);
    // Looks at the largest single allocation, not the sum. An eighth of the document is a little
    // over 1 MiB, so one full copy would exceed the bound eight times over.
    EXPECT_LT(largest, document.size() / 8);
}

TEST_F(CommandSet, TheProtocolParsesAgainAfterAnErrorAndStartsEachDocumentClean)
{
    // The same protocol object takes all the documents of this test, so state left over from one
    // of them would show in the next.
    IDataProtocol &protocol = Protocol();
    bool result = true;
    // Breaks off inside the name, when chief has been partly taken in but its element is still
    // open.
    EXPECT_EQ(RunOn(protocol, "<command_set><user><name>chief", &result), "no element found at line 1");
    // The failed document's user must not carry over.
    std::string reply = RunOn(protocol, "<command_set><command type='get_time'/></command_set>", &result);
    EXPECT_TRUE(result);
    // rfind with position 0 can match only at the very start, so this is a prefix check. The
    // expected name is anonymous, since this document names no user.
    EXPECT_EQ(reply.rfind("<command_set_result>\n  <user>\n    <name>anonymous</name>", 0), 0u) << reply;
    // A document that ended inside a command's element.
    EXPECT_NE(RunOn(protocol, "<command_set><command type='add_user'><user>x", &result).find("at line 1"),
              std::string::npos);
    reply = RunOn(protocol, AsAdministrator("<command type='add_user'><user>y</user><secret>z</secret></command>"),
                  &result);
    EXPECT_TRUE(result) << reply;
    EXPECT_EQ(reply, Header + Success("add_user") + Trailer);
}

TEST_F(CommandSet, TheBytesOfTheByteBufferFollowTheClosingTagAndAreClearedPerDocument)
{
    IDataProtocol &protocol = Protocol();
    bool result = false;
    std::string reply;
    // The entities must arrive in the buffer decoded, as the characters <&>, because these bytes
    // are not part of the XML. The second command adds its ! behind them, so the buffer collects
    // over all commands of one document.
    reply = RunOn(protocol,
                  "<command_set><command type='get_time'><bytes>BIN &lt;&amp;&gt;</bytes></command>"
                  "<command type='get_time'><bytes>!</bytes></command></command_set>",
                  &result);
    EXPECT_TRUE(result);
    const std::string end = "</command_set_result>";
    ASSERT_GE(reply.size(), end.size());
    EXPECT_EQ(reply.substr(reply.find(end)), end + "BIN <&>!");
    EXPECT_EQ(XmlLint(reply), "");
    reply = RunOn(protocol, "<command_set><command type='get_time'/></command_set>", &result);
    EXPECT_EQ(reply.substr(reply.size() - end.size()), end) << "the buffer starts empty for each document";
}

TEST_F(CommandSet, ThePeerAddressIsShownForItsDocumentOnly)
{
    IDataProtocol &protocol = Protocol();
    const std::string document = "<command_set><command type='get_time'/></command_set>";
    // The address belongs to this one call. The second call on the same protocol passes none and
    // must show an empty peer, not the earlier address.
    std::string reply = RunOn(protocol, document, nullptr, "127.0.0.2");
    EXPECT_NE(reply.find("      <peer>127.0.0.2</peer>\n"), std::string::npos) << reply;
    reply = RunOn(protocol, document);
    EXPECT_NE(reply.find("      <peer></peer>\n"), std::string::npos) << reply;
}

TEST_F(CommandSet, SplitTextRunsOfTheSetsOwnElementsAreJoined)
{
    // A character reference and a line break each split the parser's runs.
    bool result = false;
    // The stored secret is given a line break so that the request can split it twice: &#45; is the
    // hyphen, and the line break follows it. Keeping only the last run of the text would yield a
    // wrong name or secret, and add_user would then be refused.
    ASSERT_TRUE(Security()->ChangeSecret("chief", "Chief-\nSecret"));
    const std::string again = Run(
        "<command_set><user><name>ch&#105;ef</name><secret>Chief&#45;\nSecret</secret></user>"
        "<command type='add_user'><user>j&#111;ined</user><secret>s</secret></command></command_set>",
        &result);
    EXPECT_TRUE(result) << again;
    EXPECT_EQ(QueryOne(Directory.Path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='joined'"), "1");
}

TEST_F(CommandSet, EveryReplyIsWellFormedAlsoForAHostileUserName)
{
    // Stored with its raw characters; the escaping is expected when the reply is written. The name
    // combines an ampersand, an opening bracket and an apostrophe.
    ASSERT_TRUE(Security()->AddUser("a&<b'", "pw", "odd"));
    ASSERT_TRUE(Security()->AddRight("a&<b'", 1, 1));
    const std::string user = "<user><name>a&amp;&lt;b&apos;</name><secret>pw</secret></user>";
    // The documents cover different reply paths: listings that contain the name, a command without
    // its fields, a wrong secret, and a failure by code. The header repeats the name in each of
    // them, even where the secret is wrong.
    const std::string documents[] = {
        "<command_set>" + user + "<command type='get_user_list'/><command type='get_rights'><user>a&amp;&lt;b'</user></command></command_set>",
        "<command_set>" + user + "<command type='get_time'/><command type='add_user'/></command_set>",
        "<command_set><user><name>a&amp;&lt;b&apos;</name><secret>wrong</secret></user><command type='add_user'/></command_set>",
        "<command_set>" + user + "<command type='get_status'><code>21</code></command></command_set>",
    };
    for (const std::string &document : documents) {
        const std::string reply = Run(document);
        EXPECT_EQ(XmlLint(reply), "") << reply;
        EXPECT_NE(reply.find("<name>a&amp;&lt;b&apos;</name>"), std::string::npos) << reply;
        // The escaped form could be present next to a raw one, so the raw form is searched for
        // separately.
        EXPECT_EQ(reply.find("a&<b"), std::string::npos) << reply;
    }
}

TEST_F(CommandSet, ASetWithoutCommandsSucceedsAndEchoesNoSecret)
{
    bool result = false;
    EXPECT_EQ(Run(AsAdministrator(""), &result), Header + Trailer);
    EXPECT_TRUE(result);
    // With no user element the reply names anonymous. A set without commands has nothing that
    // could fail, so its result is true.
    EXPECT_EQ(Run("<command_set/>", &result),
              "<command_set_result>\n  <user>\n    <name>anonymous</name>\n    <secret></secret>\n  </user>\n" + Trailer);
    EXPECT_TRUE(result);
}

TEST_F(CommandSet, AnExceptionOfACommandBecomesAFailureAndTheReplyStaysWhole)
{
    bool result = true;
    // The second get_time would succeed, but the exception counts as a failure and ends the set.
    // The reply says only that the command failed; the exception's own text goes to the log.
    std::string reply = Run(AsAdministrator("<command type='get_time'><throw/></command><command type='get_time'/>"), &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, Header +
                         "  <command type='get_time'>\n    <result>\n      <failure>Command failed</failure>\n"
                         "    </result>\n  </command>\n" +
                         StopLine + Trailer);
    // The same event in get_status is reported with id 1 and that code's text instead of the plain
    // sentence. Here the word throw sets off the exception and is not echoed as the failure's
    // text.
    reply = Run(AsAdministrator("<command type='get_status'><text>throw</text></command>"), &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, Header +
                         "  <command type='get_status'>\n    <result>\n      <failure id='1'>UNKNOWN_ERROR</failure>\n"
                         "    </result>\n  </command>\n" +
                         StopLine + Trailer);
    EXPECT_EQ(Log.Count("probe thrown"), 1);
    EXPECT_EQ(Log.Count("work thrown"), 1);
}

TEST_F(CommandSet, TheFrameOfTheWorkFamilyWritesCodesAndTexts)
{
    // A code alone is given its text by lookup, and code 60 has none, so its element is empty. A
    // text alone takes id 1. With both, the id is the code and the given text replaces the one
    // looked up.
    const struct {
        const char *inside;
        std::string body;
        bool result;
    } cases[] = {
        {"", "      <success/>\n", true},
        {"<code>21</code>", "      <failure id='21'>UNABLE_TO_RESET_MEASUREMENT_DATABASE</failure>\n", false},
        {"<code>60</code>", "      <failure id='60'></failure>\n", false},
        {"<text>own &amp; text</text>", "      <failure id='1'>own &amp; text</failure>\n", false},
        {"<code>20</code><text>mine</text>", "      <failure id='20'>mine</failure>\n", false},
    };
    for (const auto &c : cases) {
        bool result = !c.result;
        const std::string reply = Run(AsAdministrator(std::string("<command type='get_status'>") + c.inside + "</command>"), &result);
        EXPECT_EQ(result, c.result) << c.inside;
        // The line about not continuing is expected only after a failure, though the set holds
        // just one command.
        EXPECT_EQ(reply, Header + "  <command type='get_status'>\n    <result>\n" + c.body + "    </result>\n  </command>\n" +
                             (c.result ? "" : StopLine) + Trailer)
            << c.inside;
    }
}

TEST_F(CommandSet, ATrustedIdentityRunsWhatItsRightsAllowWhateverTheDocumentSays)
{
    ASSERT_TRUE(Security()->AddUser("owner", "owner-secret", "runs"));
    ASSERT_TRUE(Security()->AddRight("owner", 1, 21));
    bool result = false;
    // The document claims the administrator with a wrong secret; the trusted
    // owner may add users but not list them.
    std::string reply = Run(As("chief", "wrong", "<command type='add_user'><user>made</user><secret>m</secret></command>"),
                            &result, "", "owner");
    EXPECT_TRUE(result) << reply;
    // The header names the trusted owner, not the chief claimed in the document.
    EXPECT_EQ(reply.rfind("<command_set_result>\n  <user>\n    <name>owner</name>\n    <secret></secret>", 0), 0u);
    // Even the administrator's correct secret changes nothing: the rights checked are still those
    // of owner.
    reply = Run(As("chief", "Chief-Secret", "<command type='get_user_list'/>"), &result, "", "owner");
    EXPECT_FALSE(result);
    EXPECT_NE(reply.find("<failure>User owner has no right"), std::string::npos) << reply;
    // A trusted name without a row is refused.
    reply = Run("<command_set><command type='get_user_list'/></command_set>", &result, "", "system");
    EXPECT_FALSE(result);
    EXPECT_NE(reply.find("<failure>User system has no right"), std::string::npos) << reply;
    // The next document of the same protocol is no longer trusted.
    IDataProtocol &protocol = Protocol();
    // The identity is passed with this call only. The next call on the same protocol passes none
    // and names no user, so its add_user must be refused; an owner carried over would have been
    // allowed to run it.
    RunOn(protocol, "<command_set/>", &result, "", "owner");
    reply = RunOn(protocol, "<command_set><command type='add_user'><user>n</user><secret>m</secret></command></command_set>", &result);
    EXPECT_FALSE(result) << reply;
}

}  // namespace
