// The run-time's RS-232 library over termios. Ports are numbered from 1;
// port n is the device of the platform settings ([Serial] PortN, else
// DevicePrefix + (n - 1), "/dev/ttyS" by default). Ports run in raw mode: no
// echo, no CR/LF translation, no software flow control, so every byte passes
// unchanged. Time-outs (SetComTime, 10 s when opened) limit each whole read
// or write call, run on the monotonic clock and are scaled by [Timeouts]
// Factor. Every function returns a negative code below on error.
#pragma once

enum {
  kRS232_UnknownSystemError = -1,
  kRS232_InvalidPortNumber = -2,
  kRS232_PortNotOpen = -3,
  kRS232_InvalidBaudRate = -4,
  kRS232_InvalidParity = -5,
  kRS232_InvalidDataBits = -6,
  kRS232_InvalidStopBits = -7,
  kRS232_CannotOpenPort = -8,
  kRS232_InvalidArgument = -9,
  kRS232_TimeOut = -99,
};

enum { kRS232_MaxPort = 255 };
enum { kRS232_NoParity = 0, kRS232_OddParity = 1, kRS232_EvenParity = 2 };
enum { kRS232_HandshakeOff = 0, kRS232_HandshakeCtsRts = 1 };

// The device name is not used: the settings map port numbers to devices.
// A failed configuration closes the port again.
int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
// Seconds each read or write call may take; 0 returns at once with what is queued.
int SetComTime(int port, double seconds);
int SetCTSMode(int port, int mode);  // hardware handshake (RTS/CTS) on or off
int FlushInQ(int port);
int FlushOutQ(int port);
int ComWrt(int port, const char *buffer, int count);  // bytes written, fewer at the time-out
int ComWrtByte(int port, int byte);                   // 1 when written
int ComRd(int port, char *buffer, int count);         // up to count bytes, fewer at the time-out
// Up to count bytes, ending after the terminating byte, which is stored and counted.
int ComRdTerm(int port, char *buffer, int count, int terminationByte);
int ComRdByte(int port);  // the byte (0..255), or kRS232_TimeOut
int GetInQLen(int port);
int GetOutQLen(int port);
