// Fixture of the translator tests: a private working folder (the trace and
// entity-table folders exist), a scripted status answer bound to the legacy
// status command, and builders of the collections and event triggers that
// each add one marker element and record their call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/xml_formatter.h"

class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The status answer the next status query gets (the default reports no
  // transient board); an empty answer makes the query fail.
  static void setStatus(const std::string &answer);
  // Translates the definition in a buffer of capacity bytes.
  std::string translate(const std::string &definition, int capacity = 1 << 20, int *result = nullptr);
  std::string readFile(const std::string &path) const;
  std::string file(const std::string &name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::string cwd_;
};

// Builders that ran, in order ("EN", "TSH", "TL", "TD", "TVS", "MW", "TRG").
std::vector<std::string> &builder_calls();
// Makes the named builder fail after adding its marker.
void fail_builder(const std::string &name);

// The tree rendered without declaration, wrapped in an element "list" so
// that it is one document.
std::string render_list(kxp_form_node *root);
// The number of open file descriptors of this process.
int open_descriptors();

// The texts of the elements the expression selects, one each (elements
// without text are left out), and the string value of an expression.
std::vector<std::string> texts(const std::string &doc, const std::string &expression);
std::string text(const std::string &doc, const std::string &expression);
