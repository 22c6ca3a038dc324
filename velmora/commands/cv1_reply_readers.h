// The measurement translators' own readings of a recorder's reply (the
// parser holds the reply; the answer goes to reply / reply_size).
#pragma once

#include "kxp.h"

void cv1_read_start_reply(kxp_handle parser, void *context);
void cv1_read_list_reply(kxp_handle parser, void *context);
void cv1_read_measurement_reply(kxp_handle parser, void *context);
// "OK name version" of a stored or changed measurement.
void cv1_read_stored_reply(kxp_handle parser, void *context);
// A user list ("OK" and one name per line) and a user's rights ("OK" and
// one right per "\r\n" line).
void cv1_read_user_list_reply(kxp_handle parser, void *context);
void cv1_read_rights_reply(kxp_handle parser, void *context);
