// Texts as the recorder's parser reads them: escaped, converted from the
// program's Windows-1252 to UTF-8 and back, CDATA sections as they stand,
// numbers in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>
#include <unistd.h>

#include "kxp.h"
#include "link/definition_block.h"
#include "xml/xml_formatter.h"
#include "xml/xml_text.h"
#include "xml/xml_utils.h"
#include "xml_check.h"

namespace {

std::string document(const kxp_form_node *node) {
  std::vector<char> buffer(1 << 20);
  int n = kxp_form_output_all(node, buffer.data(), static_cast<int>(buffer.size()), 1);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n - 1)) : "<fit failed>";
}

// A separate parser reads the values back, so the checks do not depend on which valid escape the
// writer picks. The sequence "]]>" must not stand as it is in character data, and the value with
// double quotes goes between single quotes.
TEST(XmlText, MarkupInTextsAndValuesArrivesAsText) {
  kxp_form_node *root = kxp_form_init("command_set", "");
  kxp_util_add_user(root, "a&b<c>d", "x]]>y");
  kxp_util_add_element(root, "file", "f", "name", "p&q<r");
  kxp_util_add_element(root, "quoted", "q", "v", "say \"p&q\"");
  std::string text = document(root);
  kxp_form_free_all(root);
  EXPECT_EQ(xmllint_complaints(text), "") << text;
  EXPECT_EQ(xmllint_xpath(text, "string(/command_set/user/name)"), "a&b<c>d");
  EXPECT_EQ(xmllint_xpath(text, "string(/command_set/user/secret)"), "x]]>y");
  EXPECT_EQ(xmllint_xpath(text, "string(/command_set/file/@name)"), "p&q<r");
  EXPECT_EQ(xmllint_xpath(text, "string(/command_set/quoted/@v)"), "say \"p&q\"");
}

TEST(XmlText, CdataSectionsPassUnchanged) {
  // The section is already UTF-8. Converting it again would turn the bytes C3 BC of one letter
  // into two characters, so the writer has to leave them alone. The line feeds round the section
  // do not stop it from counting as one.
  const std::string section = "\n<![CDATA[\n<measurement id=\"1\">J\xC3\xBCrgen & <x></measurement>\n<file>QUJD</file>\n]]>\n";
  kxp_form_node *root = kxp_form_init("command_set", "");
  kxp_form_add_child(root, "data", section.c_str());
  kxp_form_add_child(root, "not_one", "<![CDATA[a]]> b");  // not one section as a whole: escaped
  std::string text = document(root);
  kxp_form_free_all(root);
  EXPECT_NE(text.find("<data>" + section + "</data>"), std::string::npos);
  EXPECT_NE(text.find("<not_one>&lt;![CDATA[a]]&gt; b</not_one>"), std::string::npos);
  EXPECT_EQ(xmllint_complaints(text), "") << text;
  // Two line feeds at each end: one outside the section and one inside, both part of the element's
  // text.
  EXPECT_EQ(xmllint_xpath(text, "string(/command_set/data)"),
            "\n\n<measurement id=\"1\">J\xC3\xBCrgen & <x></measurement>\n<file>QUJD</file>\n\n");
}

// The definition translator's stand-in: the definition as this writer renders
// a tree holding its text.
int render_definition(char *buffer, int size) {
  // The tree copies the buffer's text and the result goes to a separate vector, so the input is
  // overwritten only once the writing has succeeded. The returned size counts the terminating
  // zero.
  kxp_form_node *m = kxp_form_init("measurement", "");
  kxp_form_add_child(m, "name", buffer);
  std::vector<char> text(static_cast<size_t>(size));
  int n = kxp_form_output_all(m, text.data(), size, 0);
  kxp_form_free_all(m);
  if (n > 0) std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  return n;
}

TEST(XmlText, ADefinitionBlockPassesUnchanged) {
  char path[] = "/tmp/velmora_def_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The literal is split after \xFC because a hex escape would take the following d as another
  // digit.
  const std::string definition = "[Measurement]\nName=J\xFCrgen & <S\xFC" "d>\n";
  ASSERT_EQ(write(fd, definition.data(), definition.size()), static_cast<ssize_t>(definition.size()));
  close(fd);
  // Bound for the one call that needs it and unbound straight after, so later tests do not run
  // with this translator.
  DefinitionBlock_BindTranslator(render_definition);
  std::vector<char> block(1 << 16);
  int size = static_cast<int>(block.size());
  ASSERT_EQ(prepare_set_change_measurement_xml(path, block.data(), &size), 1);
  DefinitionBlock_BindTranslator(nullptr);
  const std::string blockText(block.data(), static_cast<size_t>(size));
  kxp_form_node *root = kxp_form_init("command_set", "");
  kxp_util_add_command(root, "set_measurement", "d");
  kxp_form_add_child(root->children[0], "data", blockText.c_str());
  std::string text = document(root);
  kxp_form_free_all(root);
  EXPECT_NE(text.find("<data>" + blockText + "</data>"), std::string::npos);
  EXPECT_EQ(xmllint_complaints(text), "") << text;
  const std::string open = "<![CDATA[", close = "]]>";
  // XPath gives the block without its two section markers: what stands before, inside and after
  // them, joined. The last "]]>" is taken as the end.
  size_t from = blockText.find(open) + open.size(), to = blockText.rfind(close);
  const std::string content = blockText.substr(0, blockText.find(open)) + blockText.substr(from, to - from) +
                              blockText.substr(to + close.size());
  const std::string data = xmllint_xpath(text, "string(/command_set/command/data)");
  EXPECT_EQ(data, content);
  std::string back = std::string(path) + ".back";
  // The way back: the file taken from between the markers must equal the definition byte for byte,
  // still in Windows-1252, though the document round it is UTF-8.
  ASSERT_EQ(retrieve_base64_encoded_file(back.c_str(), "<original_def_file>\n", "\n</original_def_file>", data.c_str()), 1)
      << data;
  std::ifstream in(back, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), definition);
  std::remove(path);
  std::remove(back.c_str());
}

TEST(XmlText, Windows1252BecomesUtf8AndComesBack) {
  struct Case {
    std::string program, written;
  };
  // Byte 80 is the euro sign, U+20AC, which takes three bytes in UTF-8. Each byte that has no
  // allowed character becomes one question mark, so five undefined bytes give five.
  const Case cases[] = {
      {"J\xFCrgen", "J\xC3\xBCrgen"},
      {"\x80", "\xE2\x82\xAC"},
      {"S\xFC" "d \x9F", "S\xC3\xBC" "d \xC5\xB8"},
      {"\x81\x8D\x8F\x90\x9D", "?????"},  // undefined in the code page
      {"a\x01" "b\tc", "a?b\tc"},          // forbidden in XML 1.0
  };
  for (const auto &c : cases) {
    kxp_form_node *root = kxp_form_init("r", c.program.c_str());
    kxp_form_add_attribute(root, "v", c.program.c_str());
    std::string text = document(root);
    kxp_form_free_all(root);
    EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<r v=\"" + c.written + "\">" + c.written + "</r>\n");
    EXPECT_EQ(xmllint_complaints(text), "") << text;
  }
  // One question mark stands for a whole character, not for each of its bytes: the three bytes E4
  // B8 AD give one, and so do the four bytes F0 9F 98 80. A sequence cut short and the overlong C0
  // AF, which would spell a slash, give one too.
  const std::vector<std::pair<std::string, std::string>> back = {
      {"J\xC3\xBCrgen", "J\xFCrgen"},  {"\xE2\x82\xAC", "\x80"},     {"\xE4\xB8\xAD", "?"},
      {"\xF0\x9F\x98\x80", "?"},       {"a\xC3", "a?"},               {"\xC0\xAF", "?"},
  };
  for (const auto &b : back) EXPECT_EQ(xml_utf8_to_cp1252(b.first.c_str()), b.second) << b.first;
}

TEST(XmlText, ReadersGiveTheProgramsBytes) {
  const std::string reply = "<a><name>J\xC3\xBCrgen \xE4\xB8\xAD</name><n v=\"S\xC3\xBC" "d\"/></a>";
  kxp_handle parser = kxp_initialize();
  ASSERT_EQ(kxp_parse_buffer(parser, reply.data(), static_cast<int>(reply.size())), 1);
  char text[64];
  // The result counts converted bytes: the name takes 11 bytes in the reply and 8 here.
  EXPECT_EQ(kxp_util_xpath_text(parser, "/a", "/name", text, sizeof text), 8);
  EXPECT_EQ(std::string(text), "J\xFCrgen ?");
  EXPECT_EQ(kxp_util_xpath_attribute(parser, "/a/n", "v", text, sizeof text), 3);
  EXPECT_EQ(std::string(text), "S\xFC" "d");
  kxp_release(parser);
}

TEST(XmlText, NumbersAreWrittenInTheCLocaleAsPrintfWritesThem) {
  const char *german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!german) {  // not installed: compiled into a folder of the test's own
    char folder[] = "/tmp/velmora_locale_XXXXXX";
    if (mkdtemp(folder)) {
      std::string command = std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0) {
        // The C library looks for locales in this folder while LOCPATH is set, which only the next
        // call needs.
        setenv("LOCPATH", folder, 1);
        german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        unsetenv("LOCPATH");
      }
      std::filesystem::remove_all(folder);  // the loaded locale stays mapped
    }
  }
  if (german) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale is in effect";
  }
  struct Case {
    double value;
    const char *text;
  };
  // The form is that of printf's %g: six significant digits, so 1234567 is rounded to 1.23457e+06,
  // and an exponent for values below 0.0001.
  const Case cases[] = {{0.5, "0.5"},        {0.0001, "0.0001"}, {1e-05, "1e-05"}, {123456, "123456"},
                        {1234567, "1.23457e+06"}, {0.0, "0"},    {-2.5, "-2.5"}};
  for (const auto &c : cases) EXPECT_EQ(xml_number(c.value), c.text);
  EXPECT_EQ(xml_number(-7), "-7");
  EXPECT_EQ(xml_number(4294967295u), "4294967295");
  // The locale holds for the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
  if (!german) GTEST_SKIP() << "no German locale installed; the C locale was checked";
}

}  // namespace
