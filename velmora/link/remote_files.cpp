#include "remote_files.h"

#include <cstdio>
#include <vector>

#include "cvi_clock.h"
#include "progress_text_dialog.h"
#include "share_paths.h"

enum { kReadSplit = 1500 };
static const double kProgressAfterMs = 2000.0;

// Plain-file handles: slot i holds handle i + 1, so 0 is never a handle.
static std::vector<FILE *> g_files;

static FILE *file_of(int handle) {
  if (handle <= 0 || handle > static_cast<int>(g_files.size())) return nullptr;
  return g_files[static_cast<size_t>(handle - 1)];
}

static int new_handle(FILE *file) {
  for (size_t i = 0; i < g_files.size(); i++)
    if (!g_files[i]) {
      g_files[i] = file;
      return static_cast<int>(i + 1);
    }
  g_files.push_back(file);
  return static_cast<int>(g_files.size());
}

// Modes 1 to 3 carry file commands over a serial line, a modem or the
// NetBIOS client; until their transports are linked every exchange fails.
static bool command_link(void) { return kommline != 0; }

int gfopen(const char *path, const char *mode) {
  if (command_link() || !path || !mode) return 0;
  char local[1024];
  if (SharePath_Resolve(path, local, sizeof local) != 0) return 0;
  FILE *file = std::fopen(local, mode);
  return file ? new_handle(file) : 0;
}

int gfclose(int handle) {
  if (command_link()) return -1;
  FILE *file = file_of(handle);
  if (!file) return -1;
  g_files[static_cast<size_t>(handle - 1)] = nullptr;
  return std::fclose(file) == 0 ? 0 : -1;
}

int gfseek(int handle, long offset, int whence) {
  if (command_link()) return -1;
  FILE *file = file_of(handle);
  return file && std::fseek(file, offset, whence) == 0 ? 0 : -1;
}

long gftell(int handle) {
  if (command_link()) return -1;
  FILE *file = file_of(handle);
  return file ? std::ftell(file) : -1;
}

static double elapsed_ms(double since) { return (Timer() - since) * 1000.0; }

// The transfer rate text; true when the user cancelled.
static bool show_rate(int dialog, double kbPerSecond, double doneBytes, double totalBytes) {
  char text[128];
  std::snprintf(text, sizeof text, "%5.1f kB/Sec       %5.1f kB of %5.1f kB", kbPerSecond, doneBytes / 1000.0,
                totalBytes / 1000.0);
  return UpdateProgressTextDialog(dialog, text, 1) == 1;
}

static int chunk_for(double bytes, double seconds) {
  double chunk = bytes / seconds / 2.0;
  return chunk < 1.0 ? 1 : chunk > 2e9 ? 2000000000 : static_cast<int>(chunk);
}

// Reads the first 1500 bytes, then the rest in chunks sized to move in about
// half a second each so the dialog's rate and cancel stay live.
static int read_plain(char *buffer, long total, FILE *file, int dialog) {
  double start = Timer();
  if (total < kReadSplit) return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(total), file));
  long done = static_cast<long>(std::fread(buffer, 1, kReadSplit, file));
  double t = elapsed_ms(start);
  if (t <= kProgressAfterMs || dialog <= 0)
    return static_cast<int>(done + static_cast<long>(std::fread(buffer + done, 1, static_cast<size_t>(total - kReadSplit), file)));
  int chunk = chunk_for(static_cast<double>(done), t / 1000.0);
  if (show_rate(dialog, done / 1000.0 / (t / 1000.0), static_cast<double>(done), static_cast<double>(total))) return 0;
  while (done < total) {
    long rest = total - done;
    bool last = rest <= chunk;
    long want = last ? rest : chunk;
    double chunkStart = Timer();
    long got = static_cast<long>(std::fread(buffer + done, 1, static_cast<size_t>(want), file));
    done += got;
    double seconds = Timer() - chunkStart;
    if (seconds > 0) {
      if (!last) chunk = chunk_for(static_cast<double>(done), seconds);
      if (show_rate(dialog, got / 1000.0 / seconds, static_cast<double>(done), static_cast<double>(total))) return 0;
    }
    if (got < want) break;  // end of file
  }
  return static_cast<int>(done);
}

int gfread(void *buffer, int itemSize, int itemCount, int handle, int progressDialog) {
  if (command_link() || !buffer || itemSize <= 0 || itemCount <= 0) return 0;
  FILE *file = file_of(handle);
  if (!file) return 0;
  long total = static_cast<long>(itemSize) * itemCount;
  return read_plain(static_cast<char *>(buffer), total, file, progressDialog);
}

int gfwrite(const void *data, int itemSize, int itemCount, int handle, int) {
  if (command_link() || !data || itemSize <= 0 || itemCount <= 0) return 0;
  FILE *file = file_of(handle);
  if (!file) return 0;
  return static_cast<int>(std::fwrite(data, static_cast<size_t>(itemSize), static_cast<size_t>(itemCount), file));
}

int gremove(const char *path) {
  if (command_link() || !path) return -1;
  char local[1024];
  if (SharePath_Resolve(path, local, sizeof local) != 0) return -1;
  return std::remove(local) == 0 ? 0 : -1;
}

int grename(const char *oldPath, const char *newPath) {
  if (command_link() || !oldPath || !newPath) return -1;
  char from[1024], to[1024];
  if (SharePath_Resolve(oldPath, from, sizeof from) != 0 || SharePath_Resolve(newPath, to, sizeof to) != 0) return -1;
  return std::rename(from, to) == 0 ? 0 : -1;
}
