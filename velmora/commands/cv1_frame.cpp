// The translator frame: credentials, skeleton, exchange and standard answers.
#include "cv1_frame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/cv2_exchange.h"
#include "link/legacy_dispatch.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"
#include "xml/xml_utils.h"

char _auth_user[kCv1UserField + 1] = "anonymous";
char _auth_secret[kCv1SecretField + 1] = "";
const char _def_user[] = "anonymous";

// Works on a terminated copy, so the scan cannot run past count bytes. An empty line gives -1 as
// well, when the format begins with a conversion.
int cv1_scan(const char *text, int count, const char *format, ...) {
  if (!text || count < 0 || !format) return -1;
  std::string line(text, static_cast<size_t>(count));
  line.resize(std::strlen(line.c_str()));  // an embedded zero ends the line, as for the recorder
  va_list args;
  va_start(args, format);
  int n = std::vsscanf(line.c_str(), format, args);
  va_end(args);
  return n;
}

kxp_form_node *cv1_command_set(const char *word, const char *type, const char *description, int withUser,
                               kxp_form_node **command) {
  if (command) *command = nullptr;
  if (!word || !type) return nullptr;
  kxp_form_node *root = kxp_form_init("command_set", "");
  if (!root) return nullptr;
  std::string title = std::string("CorvanP1: ") + word;
  int position = 0;
  // The helpers return 0 on failure, and the chain stops at the first one. position is the
  // command's place among the root's children counted from 1, hence the minus 1 when the element
  // is fetched below.
  if (kxp_util_add_description(root, title.c_str()) == 0 ||
      (withUser && kxp_util_add_user(root, _auth_user, _auth_secret) == 0) ||
      (position = kxp_util_add_command(root, type, description ? description : "")) == 0) {
    kxp_form_free_all(root);
    return nullptr;
  }
  if (command) *command = root->children[position - 1];
  return root;
}

// Text too long for reply is cut, and reply_size is taken from what was stored. The arguments must
// not point into reply, since it is overwritten while they are read; callers that extend an
// earlier answer copy it first.
void cv1_answer(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(reply, sizeof reply, format, args);
  va_end(args);
  if (n < 0) reply[0] = '\0';
  reply_size = static_cast<int>(std::strlen(reply)) + 1;
}

// Returns 0 with the answer untouched, so a reader can call it first and carry on.
int cv1_failure_answer(kxp_handle parser) {
  char failure[kCv1FailureField + 1];
  if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) < 0) return 0;
  cv1_answer("NOK '%s' Unknown error", failure);
  return 1;
}

// The failure text is looked for before success, so a reply holding both is answered as a failure.
void cv1_standard_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  cv1_answer(kxp_util_xpath_success(parser, res_p) ? "OK" : "NOK SYNTAX");
}

static int g_failBufferCountdown = 0;

void Cv1Frame_FailDocumentBufferForTests(int nth) { g_failBufferCountdown = nth > 0 ? nth : 0; }

char *cv1_document_buffer(void) {
  // With nth 2 the first call counts down to 1 and gets its buffer, and the second reaches 0 and
  // is refused. The counter then stays at 0, so later calls are served again.
  if (g_failBufferCountdown > 0 && --g_failBufferCountdown == 0) return nullptr;
  return static_cast<char *>(std::malloc(kCv1DocumentSize));
}

int cv1_has(kxp_handle parser, const char *prefix, const char *suffix) {
  // The null buffer of size 0 asks only whether the element is there, not for its text.
  return kxp_util_xpath_text(parser, prefix, suffix, nullptr, 0) >= 0 ? 1 : 0;
}

int cv1_exchange(kxp_form_node *tree, const char *type, Cv1ReplyReader reader, void *context) {
  return cv1_exchange_at(emul_tab[1].host, tree, type, reader, context);
}

namespace {

// Carries a reply reader and its context through the single context pointer of a document reader.
// It lives on the stack of cv1_exchange_at, which is enough because the reader runs before that
// call returns.
struct ParsedReply {
  Cv1ReplyReader reader;
  void *context;
};

// The parser lives only for this call, so a reader must copy what it wants to keep. The result of
// parsing is not checked here: the reader has to cope with a parser that holds nothing.
void parse_and_read(const char *document, int length, void *context) {
  const ParsedReply *p = static_cast<const ParsedReply *>(context);
  kxp_handle parser = kxp_initialize();
  kxp_parse_buffer(parser, document, length);
  (p->reader ? p->reader : cv1_standard_reply)(parser, p->context);
  kxp_release(parser);
}

}  // namespace

// Owns the tree from the call on, so callers must not touch or free it afterwards, whatever the
// result.
int cv1_exchange_document(const char *host, kxp_form_node *tree, const char *type, Cv1DocumentReader reader,
                          void *context) {
  if (!tree) return kCv1NotRendered;
  std::string label = std::string("XML CMD ") + (type ? type : "") + ":";
  xml_log("stderr", label.c_str(), tree);
  char *buffer = cv1_document_buffer();
  if (!buffer) {
    kxp_form_free_all(tree);
    return kCv1NoBuffer;
  }
  int length = kxp_form_output_all(tree, buffer, kCv1DocumentSize, 1);
  // The written text is enough from here on, so the tree is not held during the exchange.
  kxp_form_free_all(tree);
  // Remains the result when the tree gives no output and nothing is sent.
  int result = kCv1NotRendered;
  if (length > 0) {
    // The exchange gets the address of the buffer and puts the reply where the request was, so the
    // request text is gone afterwards.
    int received = talk_to_cv2(host, Cv2_RecorderPort(), &buffer, length - 1, kCv1DocumentSize);
    result = received > 0 ? kCv1Exchanged : kCv1NoReply;
    if (received > 0 && reader) {
      // The exchange counts the NUL it appended; the document ends before it.
      int documentLength = buffer[received - 1] == '\0' ? received - 1 : received;
      reader(buffer, documentLength, context);
    }
  }
  std::free(buffer);
  return result;
}

int cv1_exchange_at(const char *host, kxp_form_node *tree, const char *type, Cv1ReplyReader reader, void *context) {
  if (!tree) return 1;
  ParsedReply parsed{reader, context};
  // Turns the outcome into the handler's contract. Only a missing buffer returns 1 without an
  // answer; the other two failures write one and return 0. After a completed exchange the answer
  // is already in reply, written by the reader.
  switch (cv1_exchange_document(host, tree, type, parse_and_read, &parsed)) {
    case kCv1NoBuffer: return 1;
    case kCv1NotRendered: cv1_answer("NOK SYNTAX"); break;
    case kCv1NoReply: cv1_answer("NOK Communication error"); break;
    default: break;
  }
  return 0;
}
