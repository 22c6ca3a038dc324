// Fixture of the exchange tests: the program folder is the working folder
// (the trace file lands there), a fake recorder listens on a free loopback
// port set as "RecorderPort", the nlk time-outs are short, and the
// exchange's run state is fresh.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "fake_recorder.h"
#include "link/cv2_exchange.h"
#include "link/pq_tmpfile.h"
#include "link_fixture.h"
#include "shell/vlm695.h"

class Cv2Test : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    std::filesystem::current_path(dir_);
    cvi_settings_use_text("[Timeouts]\nConnect = 5\nRead = 5\n");
    Cv2Exchange_ResetForTests();
    recorder_ = std::make_unique<FakeRecorder>();
    ASSERT_GT(recorder_->port(), 0);
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", recorder_->port());
  }
  void TearDown() override {
    Cv2Exchange_ResetForTests();
    PQtmpCleanup();
    recorder_.reset();
    cvi_settings_reload();
    LinkTest::TearDown();
  }
  // A heap block of the size holding the request at its start.
  static char *block(const std::string &request, size_t size) {
    char *b = static_cast<char *>(std::malloc(size));
    std::memset(b, 'z', size);
    std::memcpy(b, request.data(), request.size());
    return b;
  }
  std::vector<std::string> popupTexts() const {
    std::vector<std::string> texts;
    for (const auto &p : cvi_test_popups()) texts.push_back(p.title + ": " + p.message);
    return texts;
  }
  int talk(const std::string &request, FakeAnswer answer, std::string *reply = nullptr, size_t size = 100000) {
    recorder_->script(std::move(answer));
    char *b = block(request, size);
    int n = talk_to_cv2("127.0.0.1", recorder_->port(), &b, static_cast<int>(request.size()), static_cast<int>(size));
    if (reply) *reply = std::string(b, n > 0 ? static_cast<size_t>(n) : 0);
    std::free(b);
    return n;
  }
  static FakeAnswer answer(std::vector<std::string> pieces, FakeAnswer::End end = FakeAnswer::kClose) {
    FakeAnswer a;
    a.pieces = std::move(pieces);
    a.end = end;
    return a;
  }
  std::unique_ptr<FakeRecorder> recorder_;
};
