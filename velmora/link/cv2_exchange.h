// Exchanges with a second-generation recorder: one connection per command set
// (connect, send the whole request, half-close, read to the end of the
// stream, disconnect), and its variants: an upload through a data port, a
// split send and read, and a long reply read in pieces. Called with a data
// port and an empty request they read the raw bytes of binary online data.
//
// Reply blocks: the caller passes the address of its pointer to a heap block
// that holds the request at its start; the reply is written over it and the
// block may be moved (the caller's pointer follows) and grown in steps of
// 65536 bytes up to "MaxReplySize". The caller frees what it finally holds.
// Results: the reply length (plus one when a NUL was appended to a
// command-port reply), 0 when no connection could be made, or a negative
// code after its popup (-1 communication failure, -2 socket exception, other
// negative values unknown).
#pragma once

#include <string>
#include <vector>

// The recorder's ports and the reply bound, from the program ini file,
// section "PROGRAM": "RecorderPort" (30000: command sets), "RecorderUploadPort"
// (30001), "MaxReplySize" (1 GiB).
int Cv2_RecorderPort(void);
int Cv2_RecorderUploadPort(void);
int Cv2_MaxReplySize(void);
// While held (holds nest), the three settings above are those the file held
// at the first hold: a long run of exchanges, a transfer, reads the file once
// instead of at every request. A changed setting counts from the next hold on.
void Cv2_HoldSettings(void);
void Cv2_ReleaseSettings(void);

int talk_to_cv2(const char *host, int port, char **block, int requestLength, int blockSize);
// The request on the command port plus the file pushed through the data
// port; -2 when the file cannot be opened, -12 without memory for it.
int update_cv2(const char *host, int port, char **block, int requestLength, int blockSize, int dataPort,
               const char *path);
// Connects and sends now; 1 with the open connection in *handle, 0 with
// *handle 0 when no connection could be made.
int send_to_cv2(const char *host, int port, const char *request, int requestLength, int size, int *handle);
// Reads that reply into a fixed buffer (no growth; -2 when less than 64 KiB
// of room would remain) and disconnects; 0 for handle 0.
int read_from_cv2(int handle, char *buffer, int bufferSize);

// A long reply in pieces of at least minimumPiece bytes (fewer at the end):
// the connection stays in Stream while the reply goes on.
extern int Stream;
int talk_to_cv2_stream_init(const char *host, int port, char **block, int requestLength, int blockSize,
                            int minimumPiece);
int talk_to_cv2_stream_read(char *destination, int room, int minimumPiece);
void talk_to_cv2_stream_deinit(void);

// Reverses the byte order of each element in place; returns the count.
int swap_end(void *buffer, int elementSize, int count);

// 0 with the nominal frequency in Hz when a second-generation context is open
// (the online display or an evaluation of a second-generation definition),
// -1 and -1.0 otherwise.
int Get_Corvan2_NominalFrequency(float *value);

// The start-up progress: ids announced by the last request that set a
// measurement. Progress dialogs show (title, percent) as recorded here.
int Cv2_ExpectedIds(void);
struct Cv2ProgressStep {
  std::string title;
  int percent;
};
const std::vector<Cv2ProgressStep> &Cv2_ProgressSteps(void);
void Cv2Exchange_ResetForTests(void);
