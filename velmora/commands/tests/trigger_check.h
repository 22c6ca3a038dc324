// Runs the event-trigger translation on a definition text with a chosen
// input configuration and reads the result back with xmllint: one line per
// trigger ("id t<type> c<channel> cap<capability> s[<sub-indices>]
// n<notify> f<flags> {<payload texts>} e<entity>").
#pragma once

#include <string>
#include <vector>

#include "commands/cv1_def_add_trigger.h"

struct TriggerSetup {
  int system = 0;
  int board = 0;
  double rate = 0;
  int line_to_line = 0;
  int full_cycle = 1;
  int harm_cont = 0;
  int rms_cont = 0;
  double begin = 0, end = 0;
};

struct TriggerRun {
  int result = 0;
  std::string doc;  // the command set inside an element "list"
};

ic_table trigger_table(const TriggerSetup &setup);
TriggerRun run_triggers(const std::string &definition, const TriggerSetup &setup = {});

// The "Event triggers" command.
extern const char kEvents[];
std::vector<std::string> trigger_lines(const std::string &doc);
// The descriptions of the commands, in order.
std::vector<std::string> command_list(const std::string &doc);
// The lines xmllint prints for the expression.
std::vector<std::string> xpath_lines(const std::string &doc, const std::string &expression);

// Collection builders that add one description "<tag> declared" to the
// action and record their calls; failing makes the named one answer -1.
std::vector<std::string> &collection_calls();
void use_fake_collections(const std::string &failing = "");
std::string read_fixture(const std::string &name);
