// The modem list beside the modem-strings popup's fields: the entries of
// "Mdlist.dat", the chosen string taken into the field whose button opened
// the list (the recorder's modem answering on the first ring).
#include <gtest/gtest.h>

#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service/modem_list.h"
#include "service/modem_strings.h"
#include "service_fixture.h"

namespace {

// Sized for the short strings these fields hold; the initialiser keeps the result defined should
// the read fail.
std::string text(int panel, int control) {
  char value[256] = "";
  GetCtrlVal(panel, control, value);
  return value;
}

class ModemList : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // No recorder is connected, yet both list buttons must work, so the list depends on the file
    // alone.
    connect(0);
    strings_ = ModemStrings_Open();
    ASSERT_GT(strings_, 0);
  }
  int strings_ = 0;
};

}  // namespace

TEST_F(ModemList, TheChosenStringGoesToTheFieldBesideTheButton) {
  // A bracketed line is an entry's label and the line below it its string, so these four lines
  // make two entries.
  writeFile(file("Mdlist.dat"), "[Generic]\nATZ\n[Fast modem]\nAT&F1E0\n");
  struct Case {
    int button, index, field;
    const char *expected;
  };
  // The recorder's field gets S0=1 appended to the chosen AT&F1E0, while the PC's field takes ATZ
  // unchanged.
  const Case cases[] = {
      {kModemRecorderList, 1, kModemRecorderString, "AT&F1E0S0=1"},
      {kModemPcList, 0, kModemPcString, "ATZ"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(popup_modem(strings_, c.button, EVENT_COMMIT, nullptr, 0, 0), 0);
    int list = cvi_test_find_panel("MODEMLIST");
    ASSERT_GT(list, 0);
    char title[64] = "", listLabel[64] = "", stringLabel[64] = "";
    GetPanelAttribute(list, ATTR_TITLE, title);
    GetCtrlAttribute(list, kModemListList, ATTR_LABEL_TEXT, listLabel);
    GetCtrlAttribute(list, kModemListString, ATTR_LABEL_TEXT, stringLabel);
    EXPECT_EQ(std::string(title) + "|" + listLabel + "|" + stringLabel, "40.003|40.004|40.005");
    int count = 0;
    GetNumListItems(list, kModemListList, &count);
    EXPECT_EQ(count, 2);
    char label[64] = "";
    GetLabelFromIndex(list, kModemListList, 1, label);
    EXPECT_STREQ(label, "Fast modem");
    // Selecting only copies the bare string into the list's own field; S0=1 is added when OK takes
    // it over.
    cvi_input_select_index(list, kModemListList, c.index);
    cvi_test_run_until_idle();
    EXPECT_EQ(text(list, kModemListString), c.index == 0 ? "ATZ" : "AT&F1E0");
    cvi_input_commit(list, kModemListOk);
    cvi_test_run_until_idle();
    EXPECT_EQ(text(strings_, c.field), c.expected);
    // The list must be gone here, or the next round could find the old panel instead of its own.
    EXPECT_EQ(cvi_test_find_panel("MODEMLIST"), 0);
  }
}

TEST_F(ModemList, AMissingListShowsNothing) {
  // No Mdlist.dat is written in this test, so the button reports -1 and opens no panel.
  EXPECT_EQ(popup_modem(strings_, kModemPcList, EVENT_COMMIT, nullptr, 0, 0), -1);
  EXPECT_EQ(cvi_test_find_panel("MODEMLIST"), 0);
}
