// The program's own collection builders behind the translation driver,
// with the event triggers left out through the builder table: the
// commands in their order, each closed by its id count, and the entity
// tables written beside them through the real writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_logs.h"
#include "translator/def_to_xml.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// Occurrences of the text.
int occurrences(const std::string &in, const std::string &what) {
  int n = 0;
  for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) n++;
  return n;
}

TEST_F(TranslatorTest, TheProgramsCollectionBuildersTranslateAContinuousDefinition) {
  g_def_builders = kDefBuilders;
  g_def_builders.trigger = [](kxp_form_node *, const ic_table *, const char *, int, int, int, int) { return 0; };
  struct Case {
    const char *system;
    std::vector<std::string> ids;  // EN, TSH, TL, TD, TVS (3 s), MW (200 ms)
  } cases[] = {{"0", {"32", "227", "214", "234", "130", "33"}}, {"1", {"59", "224", "208", "210", "124", "45"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system);
    int result = 0;
    const std::string out =
        translate(std::string("[Hardware]\r\nMessystem\r\n") + c.system + "\r\nRecHarmCont\r\n1\r\nRecRmsCont\r\n1\r\n",
                  1 << 22, &result);
    ASSERT_GT(result, 0);
    const std::string doc = "<list>" + out + "</list>";
    EXPECT_EQ(xmllint_complaints(doc), "");
    const std::string commands = "/list/command[@type='request_capability']";
    EXPECT_EQ(texts(doc, commands + "/description[last()]"),
              (std::vector<std::string>{"EN50160 file capabilities", "TSH(10MIN) file capabilities",
                                        "TL(free interval) file capabilities", "TD(day average) file capabilities",
                                        "TVS (harmonic) capabilities", "MW (rms) capabilities"}));
    EXPECT_EQ(texts(doc, commands + "/total_ids"), c.ids);
  }
  // One row per entity in each collection's table (the last translation's).
  struct Table {
    const char *file;
    int rows;
  } tables[] = {{"entity_table_td.h", 189}, {"entity_table_tvs.h", 104}, {"entity_table_mw.h", 61}};
  for (const Table &t : tables) {
    coll_log("", 0, 0, nullptr, 0, nullptr, nullptr);  // closes the open tables
    const std::string header = readFile(file(std::string(kCollLogDirectory) + t.file));
    EXPECT_EQ(occurrences(header, "\n   {"), t.rows) << t.file;
  }

  // A class count the day file cannot be rebuilt with fails the translation.
  testing::internal::CaptureStderr();
  int result = -1;
  EXPECT_EQ(translate("[Hardware]\r\nMessystem\r\n1\r\nRmsClassNo\r\n64\r\n", 1 << 22, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("RmsClassNo 64"), std::string::npos);
}

}  // namespace
