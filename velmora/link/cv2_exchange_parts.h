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

// Simulated replies (UseLocalHost = 1): files in tcpip/TestRep below the
// program folder, "<type>_reply.xml" after the type of the request's first
// command, or "reply.xml".
bool cv2_simulating(void);
// The exchange: the reply file read into the block (at most blockSize - 1
// bytes and a NUL); its byte count, 0 when the file is missing.
int cv2_simulated_talk(char *block, int requestLength, int blockSize);
// The streamed exchange: the first piece, the file kept open for the rest.
int cv2_simulated_stream_init(char *block, int requestLength, int blockSize);
// The next piece; 0 when the file is at its end (it is closed then).
int cv2_simulated_stream_read(char *destination, int room, int minimumPiece);
void cv2_simulated_stream_close(void);
// The split pair: the open reply file stands behind the handle (0: missing).
void cv2_simulated_send(const char *request, int requestLength, int *handle);
int cv2_simulated_read(int handle, char *buffer, int bufferSize);
