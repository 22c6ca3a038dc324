// The player: starts the program in the current folder (its program folder)
// as the program itself starts, and plays a play file's steps on it
// (play_file.h says the format). With a display the windows show while it
// plays, RUN_PACE seconds per step (default 0), and clicks and keys go
// through the X server to the controls where they show (play_input.h);
// without one, or with PQ_HEADLESS set, it plays headless through the
// run-time's test driver.
// Ends the program after the last step; status 0 when every step was
// played, 1 when one could not be (its line said on standard output, where
// the program's own log on standard error does not bury it), 2 when the
// file cannot be read.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_gtk.h"
#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "play_file.h"
#include "play_input.h"
#include "play_steps.h"
#include "program_callbacks.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"

namespace {

const char kUsage[] =
    "Usage: velmora_player PLAY-FILE [program arguments]\n"
    "Plays the steps of PLAY-FILE on the PC program started in the current folder.\n"
    "RUN_PACE=<seconds> between steps while the windows show (DISPLAY set).\n";

// Start-up is over: the main window is there and the program waits in its
// event loop (the start-up dialogs are up by then).
bool started() { return g_MainPanelHandle > 0 && GetSplashScreenPanel() <= 0 && cvi::state().runDepth > 0; }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string playFile = argv[1];
  std::ifstream in(playFile, std::ios::binary);
  if (!in) {
    std::fprintf(stdout, "%s: cannot be read\n", playFile.c_str());
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<PlayStep> steps;
  std::string error;
  if (!PlayFile_Parse(text.str(), &steps, &error)) {
    std::fprintf(stdout, "%s: %s\n", playFile.c_str(), error.c_str());
    return 2;
  }
  double pace = 0;
  if (cvi_gtk_display_wanted() && cvi_gtk_start() == 0) {
    const char *p = std::getenv("RUN_PACE");
    pace = p ? std::atof(p) : 0;
    if (pace < 0) pace = 0;
    PlaySteps_AnswerPopupsByDefault();
    // A person's hands: the mouse and keys through the X server.
    std::string why;
    if (PlayInput_Open(&why)) PlaySteps_UseHands(PlayInput_Hands());
    else std::fprintf(stderr, "player: %s; the steps go through the run-time's test driver\n", why.c_str());
  }
  Velmora_RegisterProgram();

  bool failed = false;
  std::function<void()> begin = [&] {
    if (!started()) {
      cvi_test_at(0.05, begin);
      return;
    }
    PlaySteps_Start(
        steps, pace, [] { return g_MenuHandle; },
        [&](const std::string &why) {
          // Into the program's log: what the program asked while it played.
          for (const CviPopupShown &p : cvi_test_popups())
            std::fprintf(stderr, "player: popup \"%s\": %s -> %d %s\n", p.title.c_str(), p.message.c_str(), p.answer,
                         p.response.c_str());
          if (!why.empty()) {
            std::fprintf(stdout, "%s: %s\n", playFile.c_str(), why.c_str());
            // Said at once: a run-time that loses its display ends the
            // process without flushing what stdout still buffers.
            std::fflush(stdout);
            failed = true;
          }
          ShutDownProgram();
        });
  };
  cvi_test_at(0.0, begin);
  // The program's own arguments follow the play file.
  std::vector<const char *> args = {"velmora"};
  for (int i = 2; i < argc; i++) args.push_back(argv[i]);
  const int status = VelmoraMain(static_cast<int>(args.size()), args.data());
  if (status != 0) {
    std::fprintf(stdout, "%s: the program's start-up ended early (%d)\n", playFile.c_str(), status);
    return 1;
  }
  return failed ? 1 : 0;
}
