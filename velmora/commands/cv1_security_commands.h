// Translators of the first-generation user and password commands: the seven
// security commands of the recorder, logging in and out, the four legacy
// rights of a user, the emulated password file and its update, and the
// first-level REMOVE. Handler contract as in legacy_dispatch.h.
#pragma once

#include <cstdio>

enum {
  kCv1UserListMax = 10000,  // names read from a user list reply
  kCv1RightListMax = 1000,  // rights read from a rights reply
};

int cv1_get_user(char *text, int *count);
int cv1_get_right(char *text, int *count);
int cv1_add_user(char *text, int *count);
int cv1_remove_user(char *text, int *count);
int cv1_add_right(char *text, int *count);
int cv1_remove_right(char *text, int *count);
int cv1_change_secret(char *text, int *count);
int cv1_set_pwd(char *text, int *count);
int cv1_get_pwd_rights(char *text, int *count);
int cv1_get_pwd_filename(char *text, int *count);
int cv1_remove(char *text, int *count);

// The recorder's id of a command type name (its command table); "*" and
// numbers pass as they are. Null for a word the recorder does not know.
const char *cv1_right_command_id(const char *word, char *id, int size);

// Runs a handler on a composed line; its result, the answer in reply.
int cv1_run(int (*handler)(char *, int *), const char *format, ...) __attribute__((format(printf, 2, 3)));
