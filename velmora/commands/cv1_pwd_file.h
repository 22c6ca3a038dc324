// The legacy password file on a second-generation recorder: read, it is a
// local ini file built from the recorder's users and their legacy rights;
// written as the temporary file and moved, it is applied to the recorder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

int cv1_open_pwd_file(FILE **file, const char *mode);
int cv1_close_pwd_file(FILE **file);
int cv1_open_pwd_tmp_file(FILE **file, const char *mode);
int cv1_close_pwd_tmp_file(FILE **file);
int cv1_move(char *text, int *count);
// 1 when the temporary file was applied whole.
int cv1_present_pwd_file(void);
// The temporary file's users when it is whole (readable, at least one
// section, five keys each, no name twice), else -1; nothing is sent.
int cv1_pwd_tmp_file_users(void);
// Removes the temporary file, which may hold new secrets in clear.
void cv1_remove_pwd_tmp_file(void);

// The user names of a user list answer ("OK" and one name per line).
std::vector<std::string> cv1_user_names(const char *answer);
