/*
 * Turns the tab-separated text that a Python script writes into protocol objects, and reads a data
 * file's cells back through the same script. Building goes from the script to a text file in the
 * test folder, from there to lines and fields, and then to items with their buffers; reading cells
 * parses the script's standard output directly. Both ways run through one helper, which reports a
 * script that cannot start or ends with an error as a test failure but lets the test go on.
 */
#include "export_items_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "reports/export_protocol_object.h"
#include "reports/export_settings.h"

namespace {

std::vector<std::string> fields_of(const std::string &line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // std::getline delivers no field when the text stops right behind a tab, so "item<tab>" would
  // give one field. The extra empty one keeps the later fixed column indexes valid.
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

std::vector<std::string> split_commas(const std::string &text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

// The arguments go to the shell as they are, so callers must already have quoted each path in
// them.
std::string python_out(const std::string &args) {
  const std::string command = "python3 " + shell_quote(pq_joined_path(EXPORT_TEST_DIR, "/export_items.py")) + " " + args;
  std::string output;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) output.append(chunk, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return output;
}

}  // namespace

void ExportItemsTest::SetUp() {
  ExportTest::SetUp();
  Export_DefaultPfadeSetzen();
  ExportSettings_ForgetExcelLimits();
}

void ExportItemsTest::TearDown() {
  ExportSettings_ForgetExcelLimits();
  ExportTest::TearDown();
}

ProtocolObject *ExportItemsTest::build(const std::string &scenario) {
  const std::string path = file("items-" + scenario + ".txt");
  python_out("build " + scenario + " " + shell_quote(path));
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  ProtocolObject *object = NewProtocolObject();
  // An item is added to the object only after its buffers are attached, so it waits here until the
  // next "item" line or the end of the file.
  struct Pending {
    prot_datastruct *item = nullptr;
    std::vector<std::string> fields;
  } pending;
  auto flush = [&] {
    if (!pending.item) return;
    const auto &f = pending.fields;
    pending.item->item_flags = std::atoi(f[1].c_str()) | (std::atoi(f[4].c_str()) << kProtColumnFlagShift);
    EXPECT_EQ(AddDatastructToProtObject(pending.item, object, f[7].c_str(), f[8].c_str(), f[9].c_str(),
                                        f[10].c_str(), std::atof(f[5].c_str()), std::atof(f[6].c_str())),
              0);
    // Clearing the pending item makes a second flush do nothing, as happens when the file holds no
    // item.
    pending = Pending{};
  };
  int buffers = 0;
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(fields_of(line));
  for (size_t i = 0; i < lines.size(); i++) {
    const auto &f = lines[i];
    if (f[0] == "processed") {
      object->processed_items = std::atoi(f[1].c_str());
    } else if (f[0] == "item") {
      flush();
      buffers = 0;
      // The constructor needs the buffer count before the buffers are built, hence the look ahead
      // over all lines read. It is passed as count minus one: three "buffer" lines give 2, none
      // gives -1.
      for (size_t k = i + 1; k < lines.size() && lines[k][0] == "buffer"; k++) buffers++;
      pending.item = ConstructorProtDatastruct(buffers - 1, std::atoi(f[3].c_str()), std::atoi(f[2].c_str()));
      pending.fields = f;
    } else if (f[0] == "buffer") {
      const int index = std::atoi(f[1].c_str()), kind = std::atoi(f[2].c_str());
      const std::vector<std::string> values = split_commas(f[4]);
      const size_t size = kind == kProtElementTime ? sizeof(double) : 4;
      // One zeroed element more than there are values, so that an empty list still asks for a
      // block of non-zero size.
      void *data = std::calloc(values.size() + 1, size);
      for (size_t k = 0; k < values.size(); k++) {
        if (kind == kProtElementTime) static_cast<double *>(data)[k] = std::atof(values[k].c_str());
        if (kind == kProtElementFloat) static_cast<float *>(data)[k] = static_cast<float>(std::atof(values[k].c_str()));
        if (kind == kProtElementInt32) static_cast<int32_t *>(data)[k] = std::atoi(values[k].c_str());
      }
      // The object owns the status words as it owns the values.
      void *status = nullptr;
      if (f.size() > 5 && !f[5].empty()) {
        const std::vector<std::string> words = split_commas(f[5]);
        auto *copy = static_cast<uint32_t *>(std::calloc(words.size() + 1, sizeof(uint32_t)));
        for (size_t k = 0; k < words.size(); k++) copy[k] = static_cast<uint32_t>(std::strtoul(words[k].c_str(), nullptr, 10));
        status = copy;
      }
      ConstructorProtBufstruct1(pending.item, index, f[3].c_str(), static_cast<int>(values.size()), data, 0, status,
                                kind);
    }
  }
  flush();
  return object;
}

std::map<std::pair<int, int>, std::string> ExportItemsTest::csvCells(const std::string &path) const {
  std::map<std::pair<int, int>, std::string> cells;
  std::istringstream out(python_out("cells " + shell_quote(path)));
  for (std::string line; std::getline(out, line);) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() >= 3) cells[{std::atoi(f[0].c_str()), std::atoi(f[1].c_str())}] = f[2];
  }
  return cells;
}
