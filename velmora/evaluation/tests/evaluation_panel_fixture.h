// Fixture of the evaluation panel tests: the real definition registry, the
// main window, a type configuration of the test's file types, the panels'
// callbacks bound and the evaluation modules' state forgotten; the routines
// of the front ends above are doubles registered in the forward table that
// record what they were asked ("RMS_Spannung 4 3": role, evaluation, control;
// the list fillers also the value).
#pragma once

#include <string>
#include <vector>

#include "definition/tests/definition_fixture.h"

class EvaluationPanelTest : public DefinitionTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The program type's file types (tags) and the definition's integer keys.
  void useTags(const std::vector<std::string> &tags);
  void useDefinition(const std::vector<std::pair<std::string, std::vector<std::string>>> &keys);
  // Opens the evaluation panel for a measurement without data files.
  int openPanel();
  int choice();  // the evaluation-choice panel of the current chooser
  void *record(int button);  // a choice button's set record
  int attr(int panel, int control, int attribute);
  // What the forward doubles saw, and registering one double per role.
  static std::vector<std::string> &calls();
  void registerDoubles(const std::vector<std::pair<int, const char *>> &roles);
  int panel_ = 0;
};
