// BOOT and GETBAUD: the restart request (the recorder knows no such type
// and refuses it) and the fixed COM baud rate, built but never sent.
#include <cstdio>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "link/link_logs.h"
#include "xml/xml_utils.h"

void parse_boot_reply(kxp_handle parser, void *context) { cv1_standard_reply(parser, context); }

int cv1_boot(char *, int *) {
  kxp_form_node *root = cv1_command_set("BOOT", "boot", "Boot", 1, nullptr);
  if (!root) return 1;
  return cv1_exchange(root, "boot", parse_boot_reply, nullptr);
}

int cv1_get_baud(char *text, int *count) {
  if (count) cmd_log(stderr, "CMD getbaud:", text, *count, 0);
  kxp_form_node *root = kxp_form_init("command_set", "");
  if (!root) return 1;
  int position = 0;
  if (!kxp_util_add_description(root, "CorvanP1: GETBAUD") ||
      !(position = kxp_util_add_command(root, "get_baud_rate", "Get COM baud rate")) ||
      !kxp_form_add_child(root->children[position - 1], "port", "1")) {
    kxp_form_free_all(root);
    std::fputs("Error creating structure\n", stderr);
    return 1;
  }
  xml_log("stderr", "CMD getbaud:", root);
  kxp_form_free_all(root);
  cv1_answer("9600\r\nOK");
  return 0;
}
