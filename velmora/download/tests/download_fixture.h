// Fixture of the record download tests: the link tests' fake recorder as the
// mailbox's recorder, the record download bound, the program folder holding
// the shipped "format2k.dat", and the collection settings as they started.
#pragma once

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/cv1_active_measurement.h"
#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "download/reconstruct_settings.h"
#include "download/record_download.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/tests/cv2_fixture.h"

class DownloadTest : public Cv2Test {
 protected:
  // The base fixture comes first, since the steps after it use its program folder.
  void SetUp() override {
    Cv2Test::SetUp();
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    RecordDownload_Bind();
    std::strcpy(emul_tab[1].host, "127.0.0.1");
    // The settings are reached through pointers and shared by all tests, so copies are taken
    // before a test can change them.
    for (int k = 0; k < kCollectionKinds; k++) saved_[k] = *reconstruct_settings_of(k);
    savedActive_ = ActiveDefName;
    shipAppendix();
  }
  void TearDown() override {
    for (int k = 0; k < kCollectionKinds; k++) *reconstruct_settings_of(k) = saved_[k];
    ActiveDefName = savedActive_;
    // The mailbox slots count from 1. An open file is closed before its slot is cleared, as the
    // handle would be lost otherwise.
    for (int k = 1; k <= kEmulKinds; k++) {
      if (emul_tab[k].file) std::fclose(emul_tab[k].file);
      emul_tab[k] = EmulSlot{};
    }
    Cv1AlClean_SetDeleter(nullptr);
    Cv2Test::TearDown();
  }
  static std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Tests work on a copy in the program folder, so they can overwrite it and leave the shipped
  // file as it is.
  void shipAppendix() { writeFile(file("format2k.dat"), readAll(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat"))); }
  // Title and message are joined as "title: message", so a test can check both in one text.
  std::vector<std::string> warnings() const {
    std::vector<std::string> texts;
    for (const auto &p : cvi_test_popups()) texts.push_back(p.title + ": " + p.message);
    return texts;
  }

 private:
  ReconstructSettings saved_[kCollectionKinds];
  ActiveMeasurement savedActive_;
};
