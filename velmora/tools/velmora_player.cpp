// The player: starts the program in the current folder (its program folder)
// as the program itself starts, and plays a play file's steps on it
// (play_file.h says the format). Its first line says how it plays. With a
// display (DISPLAY set, PQ_HEADLESS not) the windows show while it plays,
// RUN_PACE seconds per step (default 0), and every step goes through the X
// server to where things show on the screen (play_input.h): a display it
// cannot open or send input to stops it before the program starts. Without
// one, or with PQ_HEADLESS set, it plays headless through the run-time's
// test driver.
// Every popup that shows must be one the play file names (its answer step)
// when it comes, else the step that showed it fails.
// Ends the program after the last step (or the program ends itself in the
// last step that acts: File > Exit), saying the popups it met, one a line,
// and how many steps it played (by how many clicks, keys and wheel turns on
// the screen) and popups it met; status 0 when every step was played, 1
// when one could not be (its line said on standard output, where the
// program's own log on standard error does not bury it), 2 when the file
// cannot be read or the display cannot be used.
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
  PlayHands hands;
  if (cvi_gtk_display_wanted()) {
    // A person's hands: the mouse and keys through the X server.
    std::string why;
    if (cvi_gtk_start() < 0) why = "no window system can be opened";
    else if (!PlayInput_Open(&why)) cvi_gtk_stop();
    if (!why.empty()) {
      std::fprintf(stdout, "%s: the windows cannot be played: %s (PQ_HEADLESS=1 plays headless)\n", playFile.c_str(),
                   why.c_str());
      return 2;
    }
    hands = PlayInput_Hands();
    PlaySteps_UseHands(hands);
    const char *p = std::getenv("RUN_PACE");
    pace = p ? std::atof(p) : 0;
    if (pace < 0) pace = 0;
  }
  std::fprintf(stdout, "velmora_player: plays %s %s\n", playFile.c_str(), PlaySteps_How().c_str());
  std::fflush(stdout);
  Velmora_RegisterProgram();

  bool failed = false, finished = false;
  // Into the program's log: what the program asked while it played.
  const auto tell_popups = [] {
    for (const CviPopupShown &p : cvi_test_popups()) {
      // A file chooser's list as it opened: what the person could pick.
      std::string listed;
      for (const std::string &name : p.listed) listed += (listed.empty() ? " (it listed: " : ", ") + name;
      if (!listed.empty()) listed += ")";
      std::fprintf(stderr, "player: popup \"%s\": %s -> %d %s%s\n", p.title.c_str(), p.message.c_str(), p.answer,
                   p.response.c_str(), listed.c_str());
    }
  };
  // On standard output: the popups met and how they were answered, then
  // what was played, or why not.
  const auto played = [&](const std::string &why) {
    tell_popups();
    const std::vector<CviPopupShown> met = cvi_test_popups();
    for (const CviPopupShown &p : met)
      std::fprintf(stdout, "velmora_player: popup \"%s\" answered %d%s\n", p.title.c_str(), p.answer,
                   p.response.empty() ? "" : (" \"" + p.response + "\"").c_str());
    if (!why.empty())
      std::fprintf(stdout, "%s: %s\n", playFile.c_str(), why.c_str());
    else
      std::fprintf(stdout, "velmora_player: played the %zu steps of %s%s%s, %zu popups\n", steps.size(),
                   playFile.c_str(), hands.counts ? " with " : "", hands.counts ? hands.counts().c_str() : "", met.size());
    // Said at once: a run-time that loses its display ends the process
    // without flushing what stdout still buffers.
    std::fflush(stdout);
  };
  std::function<void()> begin = [&] {
    if (!started()) {
      cvi_test_at(0.05, begin);
      return;
    }
    PlaySteps_Start(
        steps, pace, [] { return g_MenuHandle; },
        [&](const std::string &why) {
          finished = true;
          failed = !why.empty();
          played(why);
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
  if (!finished) {
    // The program ended itself (File > Exit): played when that was in the
    // last step that acts (only waits after it) and nothing went wrong on
    // the way, else it ended too early.
    size_t acting = steps.size();
    while (acting > 0 && steps[acting - 1].action == PlayAction::Wait) acting--;
    std::string why = PlaySteps_EndedByProgram();
    if (why.empty() && PlaySteps_Begun() < acting)
      why = "the program ended by itself in step " + std::to_string(PlaySteps_Begun()) + " of " +
            std::to_string(steps.size());
    played(why);
    failed = !why.empty();
  }
  return failed ? 1 : 0;
}
