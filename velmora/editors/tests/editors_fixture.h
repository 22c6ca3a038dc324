// Fixture of the definition editors: a definition read through the
// registry's reader over a small test template (tests/data), message texts
// that are their own numbers ("65.002"), the editors' callbacks registered
// and the time zone pinned.
#pragma once

#include <string>
#include <vector>

#include "definition/tests/definition_fixture.h"

class EditorTest : public DefinitionTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string editorsTemplate() const;  // tests/data/editors_template.def
  // The template without the entries of these keys.
  std::string templateWithout(const std::vector<std::string> &keys) const;
  // Reads a definition (key and value lines) through the given template.
  void load(const std::string &definition, const std::string &templateText);
  void load(const std::string &definition) { load(definition, editorsTemplate()); }
  // The first value line as the registry gives it; "<missing>" when absent.
  static std::string stored(const char *key);
  static bool present(const char *key);
  // The definition as write_def writes it.
  std::string written();
  static int intValue(int panel, int control);
  static double doubleValue(int panel, int control);
  static std::string textValue(int panel, int control);
  static int attribute(int panel, int control, int attr);
  static void commit(int (*callback)(int, int, int, void *, int, int), int panel, int control);
};
