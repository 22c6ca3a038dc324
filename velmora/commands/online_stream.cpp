// The stream records, the registration of their capabilities on the
// recorder and their release, and the exchange these share.
#include "online_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cv1_frame.h"
#include "link/mailbox_emulation.h"
#include "xml/xml_utils.h"

// Keeps the two stream records and moves capabilities between them and the recorder. A
// registration walks the labelled slots, numbers its requests from 0 and remembers which slot each
// number stands for; the reply callback uses that list to put the returned handles back into the
// right slots. A release sends the held handles back and zeroes them. Both paths go through
// online_exchange to the recorder of the mailbox. Handles are only overwritten by a registration,
// so those still held have to be released before it.
OnlineStream emul_rt;
OnlineStream emul_rtn;

namespace {

enum { kHandleField = 49, kRtoBufferSeconds = 30 };

// Which slots a registration asked for, in the order of their ids.
struct Requested {
  // slots[k] is the channel index behind capability id k. With labels in slots 0, 3 and 5 it holds
  // 0, 3, 5, and the handle of id 1 goes to channel 3.
  OnlineStream *stream;
  int slots[kOnlineStreamSlots];
  int count;
  int stored;
};

// A handle text as a non-zero unsigned decimal; 0 when it is not one (the
// recorder lists a capability it did not register with handle 0).
std::uint32_t handle_of(const char *text) {
  // The signs are refused up front because strtoul would accept them and wrap a negative number
  // into a large positive one.
  if (!text[0] || text[0] == '-' || text[0] == '+') return 0;
  errno = 0;
  char *end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  // The whole text must be digits up to its end and fit 32 bits: "12a" and "4294967296" both give
  // 0.
  if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFul) return 0;
  return static_cast<std::uint32_t>(value);
}

void read_handles(const char *text, int length, void *context) {
  Requested *r = static_cast<Requested *>(context);
  r->stored = online_store_handles(text, length, r->stream, r->slots, r->count);
}

int registration_result(int exchanged, const Requested &r) {
  if (exchanged != kCv1Exchanged) return kRegisterFailed;
  // A reply that yields fewer handles than were asked for is incomplete; the caller then has to
  // release the ones that were stored.
  return r.stored == r.count ? kRegisterDone : kRegisterIncomplete;
}

int release(OnlineStream *stream, int slots, const char *description, FILE **file) {
  if (file && *file) {
    std::fclose(*file);
    *file = nullptr;
  }
  kxp_form_node *root = kxp_form_init("command_set", "");
  int position = root ? kxp_util_add_command(root, "release_resource", description) : 0;
  bool failed = position == 0;
  // position counts from 1, with 0 meaning failure, so the command is the child at position - 1.
  kxp_form_node *command = failed ? nullptr : root->children[position - 1];
  int id = 0;
  for (int i = 0; i < slots; i++) {
    OnlineStreamChannel &c = stream->channels[i];
    if (c.handle != 0 && !failed) {
      // Ids number the held handles, not the slots: with slots 0 and 2 held, the ids are 0 and 1.
      std::string handle = std::to_string(c.handle), ids = std::to_string(id++);
      failed = kxp_util_add_element(command, "resource", handle.c_str(), "id", ids.c_str()) == 0;
    }
    // This runs for every slot even after an element could not be added, so the loop must not stop
    // early on failure.
    c.handle = 0;
  }
  if (failed) {
    if (root) kxp_form_free_all(root);
    return 1;
  }
  return online_exchange(root, "release", nullptr, nullptr) == kCv1Exchanged ? 0 : 1;
}

}  // namespace

int online_exchange(kxp_form_node *tree, const char *label, Cv1DocumentReader reader, void *context) {
  return cv1_exchange_document(emul_tab[1].host, tree, label, reader, context);
}

int online_store_handles(const char *reply, int length, OnlineStream *stream, const int *slots, int count) {
  kxp_handle parser = kxp_initialize();
  if (reply && length > 0) kxp_parse_buffer(parser, reply, length);
  int stored = 0;
  for (int k = 0; k < count; k++) {
    char path[kXpathPathMax];
    std::snprintf(path, sizeof path, res_cap_p, k);
    char handle[kHandleField + 1] = "";
    // A capability without success or a handle text is skipped; its slot keeps what it had and it
    // does not count as stored.
    if (!cv1_has(parser, path, "/success") || kxp_util_xpath_text(parser, path, "/handle", handle, sizeof handle) <= 0)
      continue;
    std::uint32_t value = handle_of(handle);
    if (value == 0) continue;
    stream->channels[slots[k]].handle = value;
    stored++;
  }
  kxp_release(parser);
  return stored;
}

int online_stream_holds(const OnlineStream *stream, int slots) {
  for (int i = 0; i < slots; i++)
    if (stream->channels[i].handle != 0) return 1;
  return 0;
}

int cv1_register_rto(int type, unsigned flags, int subindex0, int subindex1) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("Online Oszillocope", "request_capability", "Request Capability", 0, &command);
  if (!root) return kRegisterFailed;
  Requested r{&emul_rt, {}, 0, 0};
  for (int i = 0; i < kOnlineRtSlots; i++) {
    const OnlineStreamChannel &c = emul_rt.channels[i];
    if (!c.label[0] || c.input < 0) continue;
    if (!kxp_util_add_cap(command, r.count, type, c.input, flags, subindex0, subindex1, 0.0, 0, 0,
                          kRtoBufferSeconds)) {
      kxp_form_free_all(root);
      return kRegisterFailed;
    }
    // The id sent above is r.count before this step, so the slot must be noted at exactly that
    // index.
    r.slots[r.count++] = i;
  }
  return registration_result(online_exchange(root, "rtoreg", read_handles, &r), r);
}

int cv1_register_rtn(void) {
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("Online Transients", "request_capability", "Request Capability", 0, &command);
  if (!root) return kRegisterFailed;
  Requested r{&emul_rtn, {}, 0, 0};
  bool failed = false;
  for (int i = 0; i < kOnlineRtnSlots; i++) {
    OnlineStreamChannel &c = emul_rtn.channels[i];
    if (!c.label[0]) continue;
    // After a failure nothing more is added, but the loop goes on so that the remaining labelled
    // slots lose their old handles too.
    if (!failed && !kxp_util_add_cap(command, r.count, kCapTransient, i, 0, 0, 0, 0.0, 0, emul_rtn.pointstodisc, 0.0))
      failed = true;
    c.handle = 0;
    r.slots[r.count++] = i;
  }
  if (failed) {
    kxp_form_free_all(root);
    return kRegisterFailed;
  }
  return registration_result(online_exchange(root, "rtnreg", read_handles, &r), r);
}

int cv1_close_rto_file(FILE **file) { return release(&emul_rt, kOnlineRtSlots, "Release online caps", file); }

int cv1_close_rtn_file(FILE **file) {
  return release(&emul_rtn, kOnlineRtnSlots, "Release online transient caps", file);
}

void parse_std_reply(const char *text, int length) {
  kxp_handle parser = kxp_initialize();
  if (text && length > 0) kxp_parse_buffer(parser, text, length);
  cv1_standard_reply(parser, nullptr);
  kxp_release(parser);
}
