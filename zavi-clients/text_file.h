/* Whole-file reads of the clients' text inputs ("iecmon.conf", request
 * files of client). */
#ifndef TEXT_FILE_H
#define TEXT_FILE_H

#include <string>

/* The whole content of a regular file; 0, or -1 when it is no regular
 * file or cannot be read completely. */
int read_regular_file(const char *name, std::string *text);

#endif
