// File data over the serial link through gfread and gfwrite: FREADS blocks
// with sub-block repeats, block acknowledgements and the end marker, the
// fall-back to FREAD, its refused lengths, and FWRITE blocks, refusals and
// cancel, against a fake recorder on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "link/remote_files.h"
#include "link/serial_blocks.h"
#include "serial_fixture.h"
#include "shell/progress_text_dialog.h"

namespace {

// Runs whole transfers through gfread, gfwrite, gfopen and gfclose while a lambda handed to
// fake_.run plays the recorder, checking each request line and scripting the answers. The client
// call is made in the test body while the script runs, and fake_.join() ends the script. In a
// read, the byte 0x20 accepts a block, 0x09 refuses it, and 128 + n asks for sub-block n again.
// serial_read_protocol carries the choice of request from one read to the next: 0 asks with
// FREADS, 1 with FREAD.
const int kHandle = 7;
// A block header with length 0 and its complement 0xFFFF. The explicit size 4 is needed because
// the text starts with a zero byte, where a plain C string would end.
const std::string kEnd("\x00\x00\xFF\xFF", 4);

// Steps by 31 modulo 256, so 256 bytes run through every byte value, control characters and zero
// included. The seed shifts the start: seed 3 gives 3, 34, 65.
std::string pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

std::string hex(const std::string &s) {
  std::string out;
  char b[4];
  // The unsigned type keeps bytes from 0x80 up at two digits; a signed char would be widened to a
  // negative int and print as FFFFFF80.
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  // Drops the last blank. The test for empty matters because pop_back on an empty string is
  // undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

class SerialBlocksTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    openPort();
  }
  std::string request(const char *word, size_t count) {
    // A count of 300 with FREADS gives "FREADS 300 7", which then gets its check byte and line
    // end.
    return FakeSerialRecorder::checked(std::string(word) + " " + std::to_string(count) + " " + std::to_string(kHandle));
  }
};

}  // namespace

TEST_F(SerialBlocksTest, AFreadsBlockOf300BytesIsReadWholeAndTheEndMarkerEndsTheRead) {
  const std::string data = pattern(300);
  const std::string block = FakeSerialRecorder::freads_block(data, 0);
  // L = 308 (256 + 4 and 44 + 4), its complement, block number 0.
  ASSERT_EQ(hex(block.substr(0, 8)), "34 01 CB FE 00 00 00 00");
  // 8 header bytes, 308 bytes of sub-blocks with their 4 extra bytes each, and 2 bytes of block
  // sum.
  ASSERT_EQ(block.size(), 8u + 308u + 2u);
  // The script holds references to locals of the test, so they must stay alive until join()
  // returns.
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FREADS", 300));
    f.send(block);
    EXPECT_EQ(f.byte(), 0x20);
    f.send(kEnd);
  });
  std::string buffer(300, '\0');
  EXPECT_EQ(gfread(&buffer[0], 1, 300, kHandle, 0), 300);
  fake_.join();
  EXPECT_EQ(buffer, data);
  // Still 0: a read that succeeds with FREADS leaves the protocol as it was.
  EXPECT_EQ(serial_read_protocol, 0);
}

TEST_F(SerialBlocksTest, AWrongSubBlockSumAsksForThatSubBlockAgain) {
  const std::string data = pattern(600, 3);
  const std::string block = FakeSerialRecorder::freads_block(data, 0);
  // Sub-block 1 starts at 8 + 260; its sum is the last two of its 260 bytes.
  std::string spoiled = block;
  // Byte 526 is the first of the two sum bytes. The data of sub-block 1 stays intact, so only the
  // comparison with the sum can fail.
  spoiled[8 + 260 + 258] ^= 0x01;
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FREADS", 600));
    // Sends the header and sub-blocks 0 and 1 but holds back the last one (88 + 4 bytes), so the
    // repeat must be asked for before the block is complete.
    f.send(spoiled.substr(0, 8 + 520));
    EXPECT_EQ(f.byte(), 1 + 128);
    f.send(block.substr(8 + 260));  // again from sub-block 1, then the block sum
    EXPECT_EQ(f.byte(), 0x20);
    f.send(kEnd);
  });
  std::string buffer(600, '\0');
  EXPECT_EQ(gfread(&buffer[0], 1, 600, kHandle, 0), 600);
  fake_.join();
  EXPECT_EQ(buffer, data);
}

TEST_F(SerialBlocksTest, ASilentRecorderIsAskedForTheMissingSubBlock) {
  const std::string data = pattern(400, 5);
  const std::string block = FakeSerialRecorder::freads_block(data, 0);
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FREADS", 400));
    // Sub-block 1 has 144 + 4 = 148 bytes, of which 50 are sent before the line goes quiet.
    f.send(block.substr(0, 8 + 260 + 50));  // sub-block 1 breaks off
    // The limit of 5.0 leaves the client time to notice the silence before it asks.
    EXPECT_EQ(f.byte(5.0), 1 + 128);
    // The repeat starts at the beginning of sub-block 1, not at byte 50, so the part already
    // received must not be kept in front of it.
    f.send(block.substr(8 + 260));
    EXPECT_EQ(f.byte(), 0x20);
    f.send(kEnd);
  });
  std::string buffer(400, '\0');
  EXPECT_EQ(gfread(&buffer[0], 1, 400, kHandle, 0), 400);
  fake_.join();
  EXPECT_EQ(buffer, data);
}

// The recorder repeats a block whose ACK it missed (answered ACK again) and
// a block number two ahead is refused.
TEST_F(SerialBlocksTest, ARepeatedBlockNumberIsAckedAndOneTwoAheadNaked) {
  // Different seeds make the two blocks differ, so a block stored twice or in the wrong place
  // would spoil the final comparison.
  const std::string first = pattern(1000, 1), second = pattern(500, 2);
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FREADS", 1500));
    f.send(FakeSerialRecorder::freads_block(first, 0));
    EXPECT_EQ(f.byte(), 0x20);
    // Only the 8 header bytes are repeated: the acknowledgement must follow from the block number
    // alone, without waiting for data.
    f.send(FakeSerialRecorder::freads_block(first, 0).substr(0, 8));
    EXPECT_EQ(f.byte(), 0x20);
    // Block 1 is due, so number 2 is refused from its header, and block 1 is still accepted
    // afterwards.
    f.send(FakeSerialRecorder::freads_block(second, 2).substr(0, 8));
    EXPECT_EQ(f.byte(), 0x09);
    f.send(FakeSerialRecorder::freads_block(second, 1));
    EXPECT_EQ(f.byte(), 0x20);
    f.send(kEnd);
  });
  std::string buffer(1500, '\0');
  EXPECT_EQ(gfread(&buffer[0], 1, 1500, kHandle, 0), 1500);
  fake_.join();
  EXPECT_EQ(buffer, first + second);
}

// The FREAD block is longer than the terminal driver holds on its own.
TEST_F(SerialBlocksTest, ARecorderWithoutFreadsSwitchesTheLinkToFread) {
  const std::string data = pattern(9000, 9);
  fake_.run([&](FakeSerialRecorder &f) {
    // Five requests stay without any answer before the client changes to FREAD; the streamed index
    // tells which try failed.
    for (int i = 0; i < 5; i++) EXPECT_EQ(f.line(), request("FREADS", 9000)) << i;
    EXPECT_EQ(f.line(), request("FREAD", 9000));
    f.send(FakeSerialRecorder::fread_block(data));
    EXPECT_EQ(f.byte(), 0x20);
    // An empty FREAD block ends the read, as kEnd does for FREADS.
    f.send(FakeSerialRecorder::fread_block(""));
    // The next read asks with FREAD at once.
    EXPECT_EQ(f.line(), request("FREAD", 9000));
    f.send(FakeSerialRecorder::fread_block(data));
    EXPECT_EQ(f.byte(), 0x20);
    f.send(FakeSerialRecorder::fread_block(""));
  });
  std::string buffer(9000, '\0');
  EXPECT_EQ(gfread(&buffer[0], 1, 9000, kHandle, 0), 9000);
  EXPECT_EQ(buffer, data);
  EXPECT_EQ(serial_read_protocol, 1);
  // Cleared so that data left from the first read cannot satisfy the second comparison.
  buffer.assign(9000, '\0');
  EXPECT_EQ(gfread(&buffer[0], 1, 9000, kHandle, 0), 9000);
  fake_.join();
  EXPECT_EQ(buffer, data);
}

// A length below 0 or beyond the bytes still expected is refused before a
// byte is read: the caller's buffer (exactly the count) is never overrun.
TEST_F(SerialBlocksTest, FreadLengthsTheCallerHasNoRoomForAreBadBlocks) {
  // The first case carries length 0xFFFF, which is -1 as a signed 16-bit number, and the second
  // one byte more than the 100 requested. The bytes behind a refused length must not be taken for
  // the start of the next block.
  struct Case {
    const char *name;
    std::string badFrame;
  };
  const Case cases[] = {
      {"-1", std::string("\xFF\xFF", 2) + pattern(40)},
      {"101", FakeSerialRecorder::fread_block(pattern(101, 4))},
  };
  const std::string data = pattern(100, 6);
  for (const Case &c : cases) {
    // Selects FREAD directly, which saves the five unanswered FREADS requests.
    serial_read_protocol = 1;
    fake_.run([&](FakeSerialRecorder &f) {
      EXPECT_EQ(f.line(), request("FREAD", 100)) << c.name;
      f.send(c.badFrame);
      EXPECT_EQ(f.byte(), 0x09) << c.name;
      f.send(FakeSerialRecorder::fread_block(data));
      EXPECT_EQ(f.byte(), 0x20) << c.name;
      f.send(FakeSerialRecorder::fread_block(""));
    });
    // Exactly 100 bytes on the heap with no room for a terminator, so a memory checker can notice
    // even one byte too many.
    std::unique_ptr<char[]> buffer(new char[100]);
    EXPECT_EQ(gfread(buffer.get(), 1, 100, kHandle, 0), 100) << c.name;
    fake_.join();
    EXPECT_EQ(std::string(buffer.get(), 100), data) << c.name;
  }
}

TEST_F(SerialBlocksTest, FwriteSendsBlocksOfAtMost16384Bytes) {
  const std::string data = pattern(40000, 8);
  std::vector<size_t> lengths;
  std::string received;
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FWRITE", 40000));
    // A blank grants the request, and further down it acknowledges each block.
    f.send(" ");
    while (received.size() < data.size()) {
      std::string length = f.bytes(2);
      // A short read means the client stopped sending; leaving here avoids indexing bytes that
      // never came.
      if (length.size() < 2) break;
      // Low byte first: 0x40 0x1C is 0x1C40 = 7232. The casts keep bytes from 0x80 up from turning
      // negative.
      size_t L = static_cast<unsigned char>(length[0]) | (static_cast<unsigned char>(length[1]) << 8);
      std::string block = f.bytes(L + 2);
      unsigned sum = 0;
      for (size_t i = 0; i < L; i++) sum += static_cast<unsigned char>(block[i]);
      // The trailer is the sum of the data bytes modulo 256, followed by a zero byte.
      EXPECT_EQ(static_cast<unsigned char>(block[L]), sum & 0xFF);
      EXPECT_EQ(block[L + 1], '\0');
      lengths.push_back(L);
      received += block.substr(0, L);
      f.send(" ");
    }
  });
  EXPECT_EQ(gfwrite(data.data(), 1, 40000, kHandle, 0), 40000);
  fake_.join();
  // 40000 = 2 * 16384 + 7232.
  EXPECT_EQ(lengths, (std::vector<size_t>{16384, 16384, 7232}));
  EXPECT_EQ(received, data);
}

TEST_F(SerialBlocksTest, FwriteStopsAtTheSixthNakOrARefusedRequest) {
  int blocks = 0;
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FWRITE", 100));
    f.send(" ");
    // 104 = 2 length bytes + 100 data bytes + 2 trailer bytes. The loop ends when no further full
    // block arrives within the limit, which shows that the client gave up.
    while (f.bytes(104, 1.5).size() == 104) {
      blocks++;
      f.send("\t");
    }
  });
  const std::string data = pattern(100);
  EXPECT_EQ(gfwrite(data.data(), 1, 100, kHandle, 0), 0);
  fake_.join();
  // The first sending and five repeats. The counter is read only after join(), when the script no
  // longer changes it.
  EXPECT_EQ(blocks, 6);

  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FWRITE", 100));
    f.send("NOK\r\n");
  });
  EXPECT_EQ(gfwrite(data.data(), 1, 100, kHandle, 0), 0);
  fake_.join();
}

TEST_F(SerialBlocksTest, ACancelInTheProgressDialogReturns0WithErrno200) {
  const std::string data = pattern(3000);
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), request("FWRITE", 3000));
    f.send(" ");
    EXPECT_EQ(f.bytes(3004).size(), 3004u);
    f.drain(3.0);  // never answers the block
  });
  int dialog = CreateProgressTextDialog("Writing", nullptr, 1, "Cancel");
  ASSERT_GT(dialog, 0);
  // Queued before the transfer starts, so gfwrite itself has to process the key while it waits for
  // the acknowledgement.
  cvi_input_key(dialog, VAL_ESC_VKEY);
  // Cleared first, so the 200 checked below must come from this call.
  errno = 0;
  EXPECT_EQ(gfwrite(data.data(), 1, 3000, kHandle, dialog), 0);
  EXPECT_EQ(errno, 200);
  int visible = 0;
  // A negative status means the handle is no longer valid: gfwrite discards the dialog on cancel,
  // and the caller must not use it again.
  EXPECT_LT(GetPanelAttribute(dialog, ATTR_VISIBLE, &visible), 0);  // discarded
  fake_.join();
}

TEST_F(SerialBlocksTest, FileCommandsGoThroughTheCheckedLineExchange) {
  fake_.run([&](FakeSerialRecorder &f) {
    EXPECT_EQ(f.line(), FakeSerialRecorder::checked("fopen c:\\komm\\do.txt rb"));
    // The number in the reply becomes the handle that gfopen returns and fclose sends back.
    f.send(FakeSerialRecorder::checked("7"));
    EXPECT_EQ(f.line(), FakeSerialRecorder::checked("fclose 7"));
    f.send(FakeSerialRecorder::checked("0"));
  });
  int handle = gfopen("c:\\komm\\do.txt", "rb");
  EXPECT_EQ(handle, 7);
  EXPECT_EQ(gfclose(handle), 0);
  fake_.join();
}
