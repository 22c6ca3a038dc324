// Fixture of the preparation tests: a project folder with "VarListDef", the
// stand-in loader, measuring system 0, an empty info buffer, and rows of a
// variable list written from their columns.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/prep_frame.h"
#include "prep_loader_standin.h"
#include "shell/version_info.h"

namespace prepfix {

// The defaults already make a complete row, so a test sets only the columns it is about. Column
// numbers count from 0.
struct Row {
  int pass = 1;
  int computed = 0;  // column 2
  std::string var;   // column 3
  std::string name;  // column 5
  std::string ids = "5.001";
  std::string units = "V";
  int info = 1;
  int subValues = 1;
  int vector = 1;
  std::string dataType = "VAL_FLOAT";
  std::string yUnit = "VOLTAGE";
  std::string evalType = "SKALAR";
  int size = 4;
  int systems = 31;  // column 17
};

// Joins 18 columns in the order of the header that list() writes, with columns 4 and 16 left
// empty. A row with var "U" and name "N" becomes
// 1;x;0;U;;N;5.001;V;1;1;1;0;VAL_FLOAT;VOLTAGE;SKALAR;4;;31. Nothing is escaped, so a semicolon
// inside a field would shift the columns after it.
inline std::string line(const Row &r) {
  return std::to_string(r.pass) + ";x;" + std::to_string(r.computed) + ";" + r.var + ";;" + r.name + ";" + r.ids +
         ";" + r.units + ";" + std::to_string(r.info) + ";" + std::to_string(r.subValues) + ";" +
         std::to_string(r.vector) + ";0;" + r.dataType + ";" + r.yUnit + ";" + r.evalType + ";" +
         std::to_string(r.size) + ";;" + std::to_string(r.systems) + "\n";
}

}  // namespace prepfix

class PrepListTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    mkdir(file("VarListDef").c_str(), 0755);
    cvi_set_project_dir(dir_.c_str());
    prepfix::use_loader();
    messystemflag = 0;
    VersionInfo_ResetForTests();
    buffer_ = evalfix::new_buffer();
    definition({});
  }
  void TearDown() override {
    buffer_.reset();
    PrepFrame_SetLoader(nullptr);
    messystemflag = 0;
    VersionInfo_ResetForTests();
    cvi_set_project_dir(nullptr);
    DefinitionTest::TearDown();
  }
  // Taken by value because the description key is appended to the caller's list; an empty list
  // still installs that one key.
  void definition(std::vector<std::pair<std::string, std::vector<std::string>>> entries) {
    entries.push_back({"description", {"x"}});
    install(0, entries);
  }
  void list(const std::string &fileName, const std::vector<prepfix::Row> &rows) {
    std::string text = "pass;x;mask;var;key;eval;values;units;info;channels;group;header;dtype;yunit;etype;size;tag;sys\n";
    for (const prepfix::Row &r : rows) text += prepfix::line(r);
    writeFile(file("VarListDef/" + fileName), text);
  }
  // Runs the frame over "VarList_T.csv" and keeps the entries.
  int frame(int mode = 0, int ripple = 0, int testVersion = 1, int kind = 3) {
    // The file name is fixed, so a test has to write its rows with list("VarList_T.csv", ...)
    // before it calls frame().
    PrepFrameOptions options = {"VarList_T.csv", testVersion, 0, ripple, 0, 0, 0, 0};
    PrepFrame f;
    int result = PrepFrame_Begin(&f, buffer_.get(), &options, kind, 100.0, 200.0, mode);
    // The frame is ended only when it began with 0; otherwise the test gets the code of
    // PrepFrame_Begin unchanged.
    if (result == 0) PrepFrame_End(&f, buffer_.get());
    return result;
  }
  std::string text(int e) const { return buffer_->entries[e].text; }
  int find(const char *name) const { return GetInfoBufferFromEvaluationName(buffer_.get(), name); }

  evalfix::BufferPtr buffer_;
};
