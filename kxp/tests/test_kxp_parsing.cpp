// What kxp_parse_buffer accepts and refuses, how far it reads, and what the
// parser holds afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <libxml/xmlerror.h>

#include "kxp_sample_replies.h"
#include "kxp_test_support.h"

using KxpParsing = KxpParserTest;

// A fresh handle holds no document, so even "/", which would otherwise hit the document node,
// gives the empty root.
TEST_F(KxpParsing, QueryBeforeAnyParseFindsNothing)
{
    ExpectNothingFound(Query("/"), "before parse");
    ExpectNothingFound(Query("//*"), "before parse");
}

TEST_F(KxpParsing, MalformedTextIsRefusedAndDropsThePreviousDocument)
{
    // Each entry breaks one rule: an unclosed or mismatched tag, no element at all, two roots, an
    // undeclared entity, a repeated attribute, a forbidden control character, bytes that are not
    // UTF-8, blanks only, and an open CDATA section.
    static const char *const documents[] = {
        "<a>",
        "<a></b>",
        "just text",
        "<a/><b/>",
        "<a>&undefined;</a>",
        "<a x='1' x='2'/>",
        "<a>\x01</a>",
        "<a>\xff\xfe</a>",
        "  ",
        "<a><![CDATA[open</a>",
    };
    for (const char *document : documents) {
        // A good document goes in first on every round. The empty answers below then show that the
        // refusal dropped it, not that there was none.
        ASSERT_EQ(Parse(SensorAndProbeReply), 1);
        EXPECT_EQ(Parse(document), 0) << document;
        ExpectNothingFound(Query("//*"), document);
        ExpectNothingFound(Query("/"), document);
    }
}

// Each case starts from a held document, because refusing the input must also clear it.
// kxp_parse_buffer does so by parsing an empty string in place of the unusable input.
TEST_F(KxpParsing, EmptyNullOrNegativeInputIsRefused)
{
    ASSERT_EQ(Parse(FailureReply), 1);
    EXPECT_EQ(kxp_parse_buffer(parser, "", 0), 0);
    ExpectNothingFound(Query("//*"), "empty");

    ASSERT_EQ(Parse(FailureReply), 1);
    // The null check comes before the length is used, so the claimed 10 bytes are not read.
    EXPECT_EQ(kxp_parse_buffer(parser, nullptr, 10), 0);
    ExpectNothingFound(Query("//*"), "null text");

    ASSERT_EQ(Parse(FailureReply), 1);
    // The sign must be tested before the conversion to size_t, where -4 would become a huge
    // length.
    EXPECT_EQ(kxp_parse_buffer(parser, "<a/>", -4), 0);
    ExpectNothingFound(Query("//*"), "negative length");
}

TEST_F(KxpParsing, DocumentTypeDeclarationsAreRefused)
{
    // A file that an external entity would pull into the reply.
    char secretPath[] = "/tmp/kxp_secret_XXXXXX";
    int fd = mkstemp(secretPath);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "top secret", 10), 10);
    close(fd);
    const std::string external = std::string("<!DOCTYPE r [<!ENTITY s SYSTEM 'file://") + secretPath + "'>]><r>&s;</r>";

    // The refusal covers the declaration itself, so the first entry fails although it declares
    // nothing. The nested entities show what expansion would cost: 10 characters grow to 100, 1000
    // and 10000, and ten uses of the last make 100000.
    const std::string documents[] = {
        "<!DOCTYPE r><r/>",
        "<!DOCTYPE r [<!ENTITY e 'expanded'>]><r>&e;</r>",
        "<!DOCTYPE r [<!ATTLIST r a CDATA 'defaulted'>]><r/>",
        "<!DOCTYPE r SYSTEM 'http://127.0.0.1:9/r.dtd'><r/>",
        "<!DOCTYPE r PUBLIC '-//x//y' 'r.dtd'><r/>",
        "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
        "<r>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</r>",
        external,
    };
    for (const auto &document : documents) {
        ASSERT_EQ(Parse(FailureReply), 1);
        EXPECT_EQ(Parse(document), 0) << document;
        ExpectNothingFound(Query("//*"), document);
    }
    unlink(secretPath);
}

TEST_F(KxpParsing, ReadsExactlyTheGivenLength)
{
    // A buffer with no terminating zero: reading one byte too far is caught
    // by the address sanitizer build.
    const std::string text = "<r><e>end</e></r>";
    // The block is exactly as long as the text, so the first byte beyond it already lies outside
    // the allocation.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::memcpy(exact.get(), text.data(), text.size());
    EXPECT_EQ(kxp_parse_buffer(parser, exact.get(), static_cast<int>(text.size())), 1);
    // The text belongs to the unnamed result, which lives until the comparison is done.
    EXPECT_STREQ(Query("/r/e")->children[0]->text, "end");

    // Bytes past the length are not part of the document.
    const char followed[] = "<r/><extra/>";
    // Four bytes cover "<r/>" alone, a complete document.
    EXPECT_EQ(kxp_parse_buffer(parser, followed, 4), 1);
    EXPECT_EQ(Query("//extra")->child_count, 0);
    // Taking one off sizeof leaves out the terminating zero. With all 12 characters the second
    // root element makes the text malformed.
    EXPECT_EQ(kxp_parse_buffer(parser, followed, static_cast<int>(sizeof followed - 1)), 0);

    // A length that cuts the document short leaves it unclosed.
    EXPECT_EQ(kxp_parse_buffer(parser, exact.get(), static_cast<int>(text.size() - 1)), 0);
}

TEST_F(KxpParsing, BinaryXmlReplyParsesUpToItsClosingTagOnly)
{
    std::string reply = BinaryXmlReplyHeader;
    AppendSampleRecord(reply, 1, 230.25, 1700000000u, 200000000u, 0u);
    AppendSampleRecord(reply, 1, 229.75, 1700000000u, 400000000u, 0u);
    AppendSampleRecord(reply, 0, 0.0, 0u, 0u, 0u);

    // The sample bytes behind the closing tag are content after the root element. The whole reply
    // is refused; the well-formed part in front is not kept.
    EXPECT_EQ(Parse(reply), 0);
    ExpectNothingFound(Query("//*"), "whole binary reply");

    const std::string closing = "</command_set_result>";
    // The search runs from the start and the header holds this tag once, so sample bytes behind it
    // cannot produce an earlier match.
    size_t end = reply.find(closing);
    ASSERT_NE(end, std::string::npos);
    // The position found is that of the tag's first character. Its 21 characters are added so that
    // the tag itself is still parsed.
    int xmlLength = static_cast<int>(end + closing.size());
    EXPECT_EQ(kxp_parse_buffer(parser, reply.data(), xmlLength), 1);
    EXPECT_EQ(Query("/command_set_result/command/result/success")->child_count, 1);
    EXPECT_STREQ(Query("//collection[@id='0']/end/seconds")->children[0]->text, "2147483647");
    KxpResult fields = Query("//binary_spec/field/name");
    ASSERT_EQ(fields->child_count, 2);
    EXPECT_STREQ(fields->children[1]->text, "Value");
}

TEST_F(KxpParsing, ASecondParseReplacesTheDocument)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // The second document takes the place of the first; nothing is merged, so the sensors are
    // gone.
    ASSERT_EQ(Parse(FailureReply), 1);
    EXPECT_EQ(Query("//sensor")->child_count, 0);
    EXPECT_EQ(Query("//failure[@id='44']")->child_count, 1);
}

TEST_F(KxpParsing, ParseAndQueryErrorsPrintNothing)
{
    // The capture works on the file descriptors, so output written by libxml2's C code is caught
    // too.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Parse("<a><b></a>"), 0);
    EXPECT_EQ(Parse("<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>"), 0);
    ASSERT_EQ(Parse(FailureReply), 1);
    // This expression fails when it is compiled, the next one only when it is evaluated; both
    // stages have to stay silent.
    ExpectNothingFound(Query("//["), "bad expression");
    ExpectNothingFound(Query("nosuch()"), "unknown function");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

int callerMessages = 0;

// The signature, variable arguments included, is the one libxml2 requires of a generic error
// handler. It has no use for the context, so the count lives outside the function.
void CountCallerMessage(void *, const char *, ...)
{
    ++callerMessages;
}

} // namespace

TEST_F(KxpParsing, TheCallersOwnErrorHandlerIsLeftInPlace)
{
    // The PC program may have set its own handler for the thread; a query
    // silences libxml2 for its own duration only.
    xmlSetGenericErrorFunc(nullptr, CountCallerMessage);
    ASSERT_EQ(Parse(FailureReply), 1);
    ExpectNothingFound(Query("nosuch()"), "unknown function");
    // The failed query must not reach the caller's handler.
    EXPECT_EQ(callerMessages, 0);
    EXPECT_EQ(xmlGenericError, CountCallerMessage);
    // Calling through libxml2's own pointer shows that the handler still works and that the zero
    // above was not due to a dead counter.
    xmlGenericError(xmlGenericErrorContext, "%s", "direct");
    EXPECT_EQ(callerMessages, 1);
    // Null brings back libxml2's default handler, so that later tests in the same process do not
    // run with this one.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}
