// TRIGNOW and TNTRIGNOW: the capabilities of a stream registered on the
// recorder; TNTRIGNOW then fires the manual trigger of its measurement.
#include <cstring>

#include "cv1_frame.h"
#include "link/legacy_dispatch.h"
#include "online_stream.h"
#include "xml/xml_utils.h"

namespace {

void read_trigger_reply(const char *text, int length, void *) { parse_std_reply(text, length); }

// The manual trigger set under the logged-in user; null when an element
// could not be added (the tree is freed then).
kxp_form_node *trigger_set(kxp_form_node *root) {
  int position = 0;
  if (kxp_util_add_description(root, "CorvanP1: Transient online trigger") == 0 ||
      kxp_util_add_user(root, _auth_user, _auth_secret) == 0 ||
      (position = kxp_util_add_command(root, "manual_trigger", "Manual trigger")) == 0) {
    kxp_form_free_all(root);
    return nullptr;
  }
  kxp_form_node *command = root->children[position - 1];
  if (kxp_form_add_child(command, "collection", "CUT") == 0 || kxp_form_add_child(command, "entity", "65686") == 0) {
    kxp_form_free_all(root);
    return nullptr;
  }
  return root;
}

}  // namespace

int cv1_trig_now(char *, int *) {
  // Capabilities still held go back first; they would be lost on the recorder.
  if (online_stream_holds(&emul_rt, kOnlineRtSlots)) cv1_close_rto_file(nullptr);
  int result = cv1_register_rto(kCapScaledData, 0, 0, 0);
  if (result == kRegisterIncomplete) cv1_close_rto_file(nullptr);  // no half oscilloscope
  if (result != kRegisterDone) {
    cv1_answer("NOK RtTrig Error");
    return 0;
  }
  emul_rt.start_seconds = 0;
  cv1_answer("OK");
  return 0;
}

int cv1_tn_trig_now(char *, int *) {
  kxp_form_node *root = kxp_form_init("command_set", "");
  if (!root) {
    cv1_answer("NOK TnTrig Memory Error");
    return 0;
  }
  if (online_stream_holds(&emul_rtn, kOnlineRtnSlots)) cv1_close_rtn_file(nullptr);
  int registered = cv1_register_rtn();
  if (registered != kRegisterDone) {
    if (registered == kRegisterIncomplete) cv1_close_rtn_file(nullptr);
    cv1_answer(registered == kRegisterIncomplete ? "NOK Transient card busy" : "NOK TnTrig Error");
    kxp_form_free_all(root);
    return 0;
  }
  root = trigger_set(root);
  if (!root) {
    cv1_close_rtn_file(nullptr);
    cv1_answer("NOK TnTrig Error");
    return 0;
  }
  int exchanged = online_exchange(root, "tntrig", read_trigger_reply, nullptr);
  if (exchanged != kCv1Exchanged) {
    cv1_close_rtn_file(nullptr);
    cv1_answer(exchanged == kCv1NoBuffer      ? "NOK TnTrig Memory Error"
               : exchanged == kCv1NotRendered ? "NOK SYNTAX"
                                                 : "NOK Communication error");
    if (exchanged == kCv1NoBuffer) return 1;
  }
  reply_size = static_cast<int>(std::strlen(reply)) + 1;
  emul_rtn.start_seconds = 0;
  return 0;
}
