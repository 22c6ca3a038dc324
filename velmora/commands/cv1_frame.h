// What every translator of a first-generation command shares: the login
// credentials, the skeleton of a command set, the exchange with the
// recorder of the mailbox, the standard reading of its reply, and the
// answer in reply / reply_size (legacy_dispatch.h). A translator parses its
// line, builds its set on the skeleton, and hands it to cv1_exchange with
// its reply reader; it binds itself into the dispatcher's row of its word.
#pragma once

#include "kxp.h"
#include "link/legacy_dispatch.h"
#include "xml/xml_formatter.h"

enum {
  kCv1DocumentSize = 32 * 1024 * 1024,  // one document buffer per exchange, out and back
  kCv1UserField = 44,                    // characters of the user name
  kCv1SecretField = 255,                 // characters of the secret
  kCv1FailureField = 128,                // characters of a failure text in an answer
};

// The user and secret of every command set; "anonymous" and empty at start,
// set by logging in, restored from _def_user by logging out.
extern char _auth_user[kCv1UserField + 1];
extern char _auth_secret[kCv1SecretField + 1];
extern const char _def_user[];

// Field widths of the parameters of a command line, as scanf conversions:
// a conversion never writes past the field it fills.
#define CV1_NAME_FIELD "%127s"        // measurement and user names: char[128]
#define CV1_PWD_WORD_FIELD "%29s"     // words of SETPWD: char[30]
#define CV1_SECURITY_FIELD "%255s"    // user names, secrets and rights of the security commands: char[256]
#define CV1_REMOVE_FIELD "%99s"       // the file name of REMOVE: char[100]

// sscanf over the first count bytes of a command text, which need not be
// terminated; the number of conversions, -1 when nothing could be read.
int cv1_scan(const char *text, int count, const char *format, ...);

// The skeleton: command_set (empty text), description "CorvanP1: " + word,
// the user (unless withUser is 0), and the command with its type and
// description, whose element comes back in *command. Null when an element
// could not be added (nothing stays allocated).
kxp_form_node *cv1_command_set(const char *word, const char *type, const char *description, int withUser,
                               kxp_form_node **command);

// Reads a reply into the answer; the parser holds the parsed reply (or
// nothing, when it was not XML).
typedef void (*Cv1ReplyReader)(kxp_handle parser, void *context);

// The standard exchange of one command set with the recorder of the mailbox:
// the tree is logged, written with its declaration, sent, and freed on every
// path. The answer is "NOK SYNTAX" when it does not fit, "NOK Communication
// error" when the exchange failed, else what the reader writes. 0 with the
// answer set; 1 (no answer) when no document buffer could be had.
int cv1_exchange(kxp_form_node *tree, const char *type, Cv1ReplyReader reader, void *context);

// The 32 MiB document buffer of one exchange (malloc'ed; the caller frees
// it); null when it cannot be had.
char *cv1_document_buffer(void);
// Tests: the nth document buffer asked for from now on (1 the next one) is
// refused, as when memory runs out; 0 refuses none.
void Cv1Frame_FailDocumentBufferForTests(int nth);

// The exchange of cv1_exchange with the recorder at host; label is the log
// label's command part ("XML CMD " + label + ":").
int cv1_exchange_at(const char *host, kxp_form_node *tree, const char *label, Cv1ReplyReader reader, void *context);

// The exchange under both: the tree logged, written with its declaration
// into a document buffer and freed; the reply document (without the NUL the
// exchange appends) handed to reader, which may be null. Which of these
// happened.
enum { kCv1Exchanged = 0, kCv1NoBuffer = 1, kCv1NotRendered = 2, kCv1NoReply = 3 };
typedef void (*Cv1DocumentReader)(const char *document, int length, void *context);
int cv1_exchange_document(const char *host, kxp_form_node *tree, const char *type, Cv1DocumentReader reader,
                          void *context);

// 1 when prefix + suffix names an element of the reply.
int cv1_has(kxp_handle parser, const char *prefix, const char *suffix);

// The standard reader: the failure text as "NOK '%s' Unknown error" (at most
// 128 characters), "OK" for success, else "NOK SYNTAX".
void cv1_standard_reply(kxp_handle parser, void *context);
// The failure part of it alone: 1 when the reply holds a failure, which is
// then the answer.
int cv1_failure_answer(kxp_handle parser);

// Sets the answer (printf format) and reply_size to its length plus 1.
void cv1_answer(const char *format, ...) __attribute__((format(printf, 1, 2)));
