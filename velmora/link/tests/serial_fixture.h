// Fixture of the serial link tests: the link's program folder, a fake
// recorder on a pseudo-terminal as port 1 and the run-time's clock in real
// time (the fake answers at once; only silence cases wait).
#pragma once

#include <string>

#include "cvi_clock.h"
#include "cvi_rs232.h"
#include "fake_serial_recorder.h"
#include "link/serial_link.h"
#include "link_fixture.h"

class SerialTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_TRUE(fake_.ok());
    cvi_clock_set_virtual(0);
    setkomm(1);
  }
  void TearDown() override {
    fake_.join();
    setkomm(0);
    LinkTest::TearDown();
  }
  // Opens port 1 as the serial connection popup would, without asking for the
  // name: the link state as after initserdir.
  void openPort() {
    ASSERT_EQ(OpenComConfig(1, "", 57600, 0, 8, 1, 32768, 32768), 0);
    currentcom = 1;
    serial_retries = serial_crc_seen = serial_read_protocol = 0;
  }
  FakeSerialRecorder fake_;
};
