// The transfer panel over a recording of the real recorder: the program's
// services, its built messages and file-type table with every file type of
// a second-generation recorder, and the copy over the whole span.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "evaluation/file_type_chooser.h"
#include "program_services.h"
#include "shell/cfg.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "transfer/transf.h"
#include "velmora_recording_fixture.h"

namespace velmora_transfer {

using velmora_recording::VelmoraRecording;

// Every file type of a second-generation recorder: data tag, index tag, and
// the collection whose files they name.
struct FileType {
  const char *tag, *index;
};
inline const FileType kFileTypes[] = {{"EN", "ENI"},  {"TD", "TDI"},  {"TL", "TLI"}, {"TSH", "TSI"}, {"CUT", "CUI"},
                               {"TVS", "TVI"}, {"MW", "MWI"},  {"TRG", "TRI"}, {"TN", "TNI"},  {"RND", "RNI"}};

class VelmoraTransferRecording : public VelmoraRecording {
 protected:
  void SetUp() override {
    VelmoraRecording::SetUp();
    Velmora_RegisterServices();
    installBuiltMessages();
    DefData_ResetForTests();
    DefFile_ResetForTests();
    Create_new_Registr_def_object();
    // The program's own template: the written definition takes its keys.
    std::snprintf(referencename, sizeof referencename, "%s", pq_joined_path(VELMORA_CONFIG_DIR, "/ini7100.def"));
    loadMainWindow();
    if (!PanelCollection_Exists()) PanelCollection_Create();
    Transfer_RegisterCallbacks();
    std::string config = "NrOfFiletypes\n" + std::to_string(sizeof kFileTypes / sizeof kFileTypes[0]) + "\n";
    int i = 1;
    for (const FileType &t : kFileTypes)
      config += "Filetype" + std::to_string(i++) + "\n" + t.tag + " " + t.index + " K31CX2\n";
    writeFile(file("Types.cfg"), config);
    ASSERT_EQ(FileTypenInitialisieren("Types.cfg"), 0);
  }
  void TearDown() override {
    if (int panel = PanelCollection_ExistPanel("TRANSFER")) Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
    FileTypenDeInitialisieren();
    DefData_ResetForTests();
    DefFile_ResetForTests();
    referencename[0] = '\0';
    VelmoraRecording::TearDown();
  }

  // The copy button over the whole span; the popups it showed.
  std::vector<std::string> copy_all(int panel) {
    int mode = 0;
    double lo = 0, hi = 0;
    GetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
    SetGraphCursor(panel, kTransferGraph, 1, lo, 1.0);
    SetGraphCursor(panel, kTransferGraph, 2, hi, 1.0);
    TransferPosCursor(panel, kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
    cvi_test_clear_popups();
    EXPECT_EQ(cvi_input_commit(panel, kTransferCopy), 0);
    cvi_test_run_until_idle();
    std::vector<std::string> shown;
    for (const auto &p : cvi_test_popups()) shown.push_back(p.title + ": " + p.message);
    return shown;
  }
};

}  // namespace velmora_transfer
