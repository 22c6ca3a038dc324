/*
 * Builds a NetBIOS control block for each command and hands it to win::Netbios. The waiting forms
 * keep the block on the stack and read the results from it once the call returns. The submitting
 * forms pass theirs to submit_async, which copies it into the adapter's ring in g_rings and hands
 * out a pointer to that copy; the matching Poll function reads the results there. Asynchronous
 * commands need an NBReset of the adapter first, because it creates the ring; after NBFree they
 * get code 28 again.
 */
#include "netbios_wrapper.h"

#include <cstring>
#include <vector>

using win::NCB;
using win::UCHAR;

namespace {

// The NCB ring of an adapter: commands + 1 blocks from its reset on.
struct Ring {
  // Pointers handed out by submit_async point into this vector, so resetting or freeing the
  // adapter ends their use.
  std::vector<NCB> blocks;
  size_t next = 0;
};
Ring g_rings[kNbMaxAdapters];

bool lana_ok(int lana) { return lana >= 0 && lana < kNbMaxAdapters; }

// The zero fill also leaves the completion routine null, so the end of an asynchronous command has
// to be asked for with a Poll function.
void clear(NCB *ncb, UCHAR command, int lana) {
  std::memset(ncb, 0, sizeof *ncb);
  ncb->ncb_command = command;
  ncb->ncb_lana_num = static_cast<UCHAR>(lana);
}

// Blank-padded to 16 characters, cut there.
void put_name(UCHAR *field, const char *name) {
  // NetBIOS names have a fixed width and no terminator: "REC1" becomes those four characters and
  // 12 blanks, and a 20-character name loses its last four.
  std::memset(field, ' ', kNbNameLength);
  size_t n = name ? std::strlen(name) : 0;
  std::memcpy(field, name, n < static_cast<size_t>(kNbNameLength) ? n : static_cast<size_t>(kNbNameLength));
}

NBCode submit_async(int lana, NCB *prototype, NCB **out) {
  if (!lana_ok(lana)) return kNbAdapterTooBig;
  Ring &ring = g_rings[lana];
  if (ring.blocks.empty()) return kNbIntegrity;
  // The system goes on writing to the block after this function returns, so it cannot stay in the
  // caller's stack frame.
  NCB *ncb = &ring.blocks[ring.next];
  *ncb = *prototype;
  ncb->ncb_command = static_cast<UCHAR>(ncb->ncb_command | win::ASYNCH);
  UCHAR code = win::Netbios(ncb);
  if (code == 0 || code == win::NRC_INCOMP || code == kNbPending) {
    if (out) *out = ncb;
    // Moves on only for an accepted command, so a refused one leaves its block for the next try.
    // With 12 commands there are 13 blocks, and index 12 is followed by 0.
    ring.next = (ring.next + 1) % ring.blocks.size();
    return 0;
  }
  return code;
}

NBCode poll(NCB *ncb) { return ncb ? win::NetbiosPollCompletion(ncb) : static_cast<NBCode>(kNbIntegrity); }

}  // namespace

// Zero counts ask for 6 sessions, 12 commands and 8 names. Codes 29 to 31 report the first count
// that fell short, in that order; the adapter has been reset and its ring is in place by then.
NBCode NBReset(int lana, int sessions, int commands, int names) {
  if (!lana_ok(lana)) return kNbAdapterTooBig;
  NCB ncb;
  clear(&ncb, win::NCBRESET, lana);
  int requested[3] = {sessions ? sessions : 6, commands ? commands : 12, names ? names : 8};
  for (int i = 0; i < 3; i++) {
    ncb.ncb_callname[i] = static_cast<UCHAR>(requested[i]);
    ncb.ncb_name[i] = static_cast<UCHAR>(requested[i]);  // kept to compare with what was granted
  }
  UCHAR code = win::Netbios(&ncb);
  if (code != 0) return code;
  Ring &ring = g_rings[lana];
  try {
    ring.blocks.assign(static_cast<size_t>(requested[1]) + 1, NCB{});
  } catch (...) {
    return kNbMemory;
  }
  ring.next = 0;
  static const NBCode fewer[3] = {kNbFewerSessions, kNbFewerCommands, kNbFewerNames};
  // With 12 commands asked for and 10 given, callname[1] is below name[1] and the result is 30.
  for (int i = 0; i < 3; i++)
    if (ncb.ncb_callname[i] < ncb.ncb_name[i]) return fewer[i];
  return 0;
}

NBCode NBFree(int lana) {
  if (!lana_ok(lana)) return kNbAdapterTooBig;
  NCB ncb;
  clear(&ncb, win::NCBRESET, lana);
  ncb.ncb_callname[0] = ncb.ncb_callname[1] = ncb.ncb_callname[2] = 0;
  UCHAR code = win::Netbios(&ncb);
  g_rings[lana].blocks.clear();
  g_rings[lana].next = 0;
  return code;
}

NBCode NBEnum(unsigned char *lanas, int *count) {
  win::LANA_ENUM list{};
  NCB ncb;
  clear(&ncb, win::NCBENUM, 0);
  ncb.ncb_buffer = reinterpret_cast<UCHAR *>(&list);
  ncb.ncb_length = sizeof list;
  UCHAR code = win::Netbios(&ncb);
  if (code != 0) return code;
  if (lanas) std::memcpy(lanas, list.lana, list.length);
  if (count) *count = list.length;
  return 0;
}

NBCode NBAddName(int lana, const char *name, int *nameNumber) {
  NCB ncb;
  clear(&ncb, win::NCBADDNAME, lana);
  put_name(ncb.ncb_name, name);
  UCHAR code = win::Netbios(&ncb);
  if (code == 0 && nameNumber) *nameNumber = ncb.ncb_num;
  return code;
}

NBCode NBAddNameAsync(int lana, const char *name, NB_NCB **out) {
  NCB ncb;
  clear(&ncb, win::NCBADDNAME, lana);
  put_name(ncb.ncb_name, name);
  return submit_async(lana, &ncb, out);
}

NBCode NBAddNamePoll(NB_NCB *ncb, int *nameNumber) {
  NBCode code = poll(ncb);
  if (code == 0 && nameNumber) *nameNumber = ncb->ncb_num;
  return code;
}

// Shared by call and listen. NetBIOS counts both timeouts in units of 500 ms, so 20 means ten
// seconds, and 0 sets no limit.
static void call_block(NCB *ncb, UCHAR command, int lana, const char *localName, const char *callName, int rto, int sto) {
  clear(ncb, command, lana);
  put_name(ncb->ncb_name, localName);
  put_name(ncb->ncb_callname, callName);
  ncb->ncb_rto = static_cast<UCHAR>(rto);
  ncb->ncb_sto = static_cast<UCHAR>(sto);
}

NBCode NBCall(int lana, const char *localName, const char *callName, int rto, int sto, int *session) {
  NCB ncb;
  call_block(&ncb, win::NCBCALL, lana, localName, callName, rto, sto);
  UCHAR code = win::Netbios(&ncb);
  if (code == 0 && session) *session = ncb.ncb_lsn;
  return code;
}

NBCode NBCallAsync(int lana, const char *localName, const char *callName, int rto, int sto, NB_NCB **out) {
  NCB ncb;
  call_block(&ncb, win::NCBCALL, lana, localName, callName, rto, sto);
  return submit_async(lana, &ncb, out);
}

NBCode NBCallPoll(NB_NCB *ncb, int *session) {
  NBCode code = poll(ncb);
  if (code == 0 && session) *session = ncb->ncb_lsn;
  return code;
}

// callName works both ways: the name to accept goes in, and on success the caller's 16 characters
// come back without a terminating zero, so it needs room for 16.
NBCode NBListen(int lana, const char *localName, char *callName, int rto, int sto, int *session) {
  NCB ncb;
  call_block(&ncb, win::NCBLISTEN, lana, localName, callName, rto, sto);
  UCHAR code = win::Netbios(&ncb);
  if (code == 0) {
    if (session) *session = ncb.ncb_lsn;
    if (callName) std::memcpy(callName, ncb.ncb_callname, kNbNameLength);
  }
  return code;
}

NBCode NBListenAsync(int lana, const char *localName, const char *callName, int rto, int sto, NB_NCB **out) {
  NCB ncb;
  call_block(&ncb, win::NCBLISTEN, lana, localName, callName, rto, sto);
  return submit_async(lana, &ncb, out);
}

NBCode NBListenPoll(NB_NCB *ncb, char *callName, int *session) {
  NBCode code = poll(ncb);
  if (code == 0) {
    if (session) *session = ncb->ncb_lsn;
    if (callName) std::memcpy(callName, ncb->ncb_callname, kNbNameLength);
  }
  return code;
}

// Only the buffer's address is stored, so for the asynchronous forms the buffer has to live until
// the command has ended.
static void data_block(NCB *ncb, UCHAR command, int lana, int session, int length, const char *buffer) {
  clear(ncb, command, lana);
  ncb->ncb_lsn = static_cast<UCHAR>(session);
  ncb->ncb_length = static_cast<std::uint16_t>(length);
  ncb->ncb_buffer = reinterpret_cast<UCHAR *>(const_cast<char *>(buffer));
}

NBCode NBSend(int lana, int session, int length, const char *buffer) {
  // The block's length field has 16 bits; 65536 would turn into 0, so such a send is refused
  // instead of cut.
  if (length < 0 || length > 0xFFFF) return win::NRC_BUFLEN;
  NCB ncb;
  data_block(&ncb, win::NCBSEND, lana, session, length, buffer);
  return win::Netbios(&ncb);
}

NBCode NBSendAsync(int lana, int session, int length, const char *buffer, NB_NCB **out) {
  if (length < 0 || length > 0xFFFF) return win::NRC_BUFLEN;
  NCB ncb;
  data_block(&ncb, win::NCBSEND, lana, session, length, buffer);
  return submit_async(lana, &ncb, out);
}

NBCode NBSendPoll(NB_NCB *ncb) { return poll(ncb); }

NBCode NBReceive(int lana, int session, int *length, char *buffer) {
  if (!length || *length < 0) return win::NRC_BUFLEN;
  NCB ncb;
  data_block(&ncb, win::NCBRECV, lana, session, *length > 0xFFFF ? 0xFFFF : *length, buffer);
  UCHAR code = win::Netbios(&ncb);
  // NRC_INCOMP means the message was longer than the room: the part that fitted is in the buffer
  // and its length counts, and the next receive brings more.
  if (code == 0 || code == win::NRC_INCOMP) *length = ncb.ncb_length;
  return code;
}

NBCode NBReceiveAsync(int lana, int session, int room, char *buffer, NB_NCB **out) {
  NCB ncb;
  data_block(&ncb, win::NCBRECV, lana, session, room > 0xFFFF ? 0xFFFF : room, buffer);
  return submit_async(lana, &ncb, out);
}

NBCode NBReceivePoll(NB_NCB *ncb, int *length) {
  NBCode code = poll(ncb);
  if ((code == 0 || code == win::NRC_INCOMP) && length) *length = ncb->ncb_length;
  return code;
}

NBCode NBHangUp(int lana, int session) {
  NCB ncb;
  data_block(&ncb, win::NCBHANGUP, lana, session, 0, nullptr);
  return win::Netbios(&ncb);
}

NBCode NBHangUpAsync(int lana, int session, NB_NCB **out) {
  NCB ncb;
  data_block(&ncb, win::NCBHANGUP, lana, session, 0, nullptr);
  return submit_async(lana, &ncb, out);
}

NBCode NBHangUpPoll(NB_NCB *ncb) { return poll(ncb); }
