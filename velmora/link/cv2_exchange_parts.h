// Steps the exchange functions share (not for other modules).
#pragma once

// Popup for a negative read result.
void cv2_report_failure(int code);
void cv2_popup(const char *text);
// Traces the request and the Send record (plain or optimized) and flushes,
// when tracing is on.
void cv2_trace_request(const char *request, int length, int sendKind);
// Traces a successful reply (its bytes on the command port, a comment on a
// data port), the Receive record, and flushes.
void cv2_trace_reply(const char *reply, int received, int result, int port, bool commandPort, int receiveKind);
// Appends the NUL of the command port's rule; the result to return.
int cv2_nul_rule(char *block, int result, long long size, bool commandPort);
// Records a progress dialog's value and sets it.
void cv2_progress(int dialog, const char *title, int percent, int processEvents);
