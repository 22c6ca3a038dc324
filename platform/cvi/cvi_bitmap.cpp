// Bitmap handles, the ".ico", ".bmp" and ".png" decoders (PNG through libpng), Windows BMP output and the
// clipboard. Decoding follows the Windows icon and device-independent bitmap
// layouts: little-endian headers, rows bottom-up unless the height is
// negative, rows padded to 4 bytes, icons with their AND transparency mask
// below the colour rows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include <png.h>

#include "cvi_bitmap.h"
#include "cvi_bitmap_model.h"
#include "cvi_model.h"

namespace cvi {

namespace {

// Keeps decoded pictures in a process-wide map from handle to pixels and moves them in and out
// through files and a clipboard. Loading reads the whole file, picks a decoder from its first
// bytes, and moves the result into the map under a new handle only when decoding succeeds.
// Queries, saving and copying then look the handle up again. The map, the handle counter and the
// clipboard are shared without a lock, so calls must not run on several threads at once.
std::map<int, Bitmap> &bitmaps() {
  static std::map<int, Bitmap> b;
  return b;
}
// Counts up and is not set back, so a discarded handle is not given out again. Starting at 1
// leaves 0 free to mean no bitmap.
int next_handle = 1;

// Holds a copy of the pixels rather than a handle, so the content outlives DiscardBitmap on its
// source. The bitmap counts only while hasBitmap is set: putting text clears the flag and leaves
// the old pixels in place.
struct Clipboard {
  bool hasBitmap = false;
  Bitmap bitmap;
} clipboard;

unsigned u16(const unsigned char *p) { return p[0] | (p[1] << 8); }
// The top byte is made unsigned before the shift, because as an int a value of 0x80 or more would
// be shifted into the sign bit.
unsigned u32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24); }

// A device-independent bitmap: header, palette, colour rows and, for icons,
// the AND mask. height is the image height (icons store twice that).
int decode_dib(const unsigned char *p, size_t n, bool icon, Bitmap *out) {
  // The length test must come first, so that u32(p) is not read from too short a buffer. The fixed
  // fields read below all lie within these 40 bytes.
  if (n < 40 || u32(p) < 40) return fail(UIEBadFileFormat, "bitmap header too short");
  size_t headerSize = u32(p);
  int width = static_cast<int>(u32(p + 4));
  int rawHeight = static_cast<int>(u32(p + 8));
  unsigned bpp = u16(p + 14), compression = u32(p + 16), used = u32(p + 32);
  bool topDown = rawHeight < 0;
  int height = topDown ? -rawHeight : rawHeight;
  if (icon) height /= 2;
  // The limit also bounds the sizes computed below: 4096 x 4096 pixels at 32 bits are 64 MiB of
  // colour rows.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return fail(UIEBadFileFormat, "bitmap size %d x %d", width, height);
  if (compression != 0 && !(compression == 3 && bpp == 32)) return fail(UIEBadFileFormat, "compressed bitmaps are not read");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return fail(UIEBadFileFormat, "%u bits per pixel", bpp);
  // A used count of 0 stands for the full palette, such as 16 entries at 4 bits.
  size_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  // With a 40-byte header, compression 3 puts three 4-byte colour masks after it, hence the 12.
  // They are stepped over, not applied.
  size_t paletteAt = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
  size_t rowsAt = paletteAt + colours * 4;
  // Rounds a row up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
  // words, so 32 bytes. The mask row uses the same sum at 1 bit per pixel.
  size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
  size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
  size_t need = rowsAt + stride * static_cast<size_t>(height) + (icon ? maskStride * static_cast<size_t>(height) : 0);
  // An icon whose colour rows are complete is accepted even if its mask is missing or cut short;
  // hasMask is then false.
  if (n < need && !(icon && n >= rowsAt + stride * static_cast<size_t>(height)))
    return fail(UIEBadFileFormat, "bitmap data cut short (%zu of %zu bytes)", n, need);
  bool hasMask = icon && n >= need;
  // From here on out is changed, so a bad palette index further down returns an error with out
  // partly filled. Its content counts only when the result is 0.
  out->width = width;
  out->height = height;
  out->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  bool anyAlpha = false;
  for (int y = 0; y < height; y++) {
    // The output has its top row first, so with height 32 a bottom-up image gives y = 0 from
    // stored row 31.
    int srcRow = topDown ? y : height - 1 - y;
    const unsigned char *row = p + rowsAt + stride * static_cast<size_t>(srcRow);
    for (int x = 0; x < width; x++) {
      unsigned argb;
      if (bpp == 32) {
        const unsigned char *q = row + x * 4;
        argb = (static_cast<unsigned>(q[3]) << 24) | (q[2] << 16) | (q[1] << 8) | q[0];
        if (q[3]) anyAlpha = true;
      } else if (bpp == 24) {
        const unsigned char *q = row + x * 3;
        argb = 0xFF000000u | (q[2] << 16) | (q[1] << 8) | q[0];
      } else {
        unsigned bitPos = static_cast<unsigned>(x) * bpp;
        unsigned byte = row[bitPos / 8];
        // Pixels are packed from the high bits down: at 4 bits, x = 3 gives bitPos 12, so byte 1
        // and a shift of 8 - 4 - 4 = 0, the low half.
        unsigned index = (byte >> (8 - bpp - bitPos % 8)) & ((1u << bpp) - 1);
        // A palette may be shorter than the index range, say 10 entries at 4 bits, so the index is
        // checked before the entry is read.
        if (index >= colours) return fail(UIEBadFileFormat, "palette index %u of %zu", index, colours);
        const unsigned char *q = p + paletteAt + index * 4;
        argb = 0xFF000000u | (q[2] << 16) | (q[1] << 8) | q[0];
      }
      out->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = argb;
    }
  }
  // 32-bit images carry their own alpha; all others (and 32-bit ones with
  // none) take transparency from the AND mask, opaque without one.
  if (bpp == 32 && anyAlpha) return 0;
  for (int y = 0; y < height; y++) {
    int srcRow = topDown ? y : height - 1 - y;
    const unsigned char *mask = p + rowsAt + stride * static_cast<size_t>(height) + maskStride * static_cast<size_t>(srcRow);
    for (int x = 0; x < width; x++) {
      unsigned &px = out->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // hasMask is tested first, so no mask byte is read when the mask is incomplete. The high bit
      // is the leftmost pixel: x = 10 tests bit 5 of byte 1.
      bool transparent = hasMask && ((mask[x / 8] >> (7 - x % 8)) & 1);
      px = transparent ? (px & 0x00FFFFFFu) : (px | 0xFF000000u);
    }
  }
  return 0;
}

// The length test comes first, so data shorter than the signature is not read past its end.
bool is_png(const unsigned char *p, size_t n) { return n >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0; }

// An empty file still gives true, with empty data; the decoders turn that down by their own length
// checks.
bool read_file(const char *name, std::vector<unsigned char> *data) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// The pointer leads into the map. It stays valid while other bitmaps are added or discarded, and
// dies when this handle is discarded.
const Bitmap *find_bitmap(int handle) {
  auto it = bitmaps().find(handle);
  return it == bitmaps().end() ? nullptr : &it->second;
}

// Takes the bitmap by value, so a caller can move its pixels in without a copy, while
// ClipboardGetBitmap passes its stored one and gets an independent copy.
int add_bitmap(Bitmap b) {
  int h = next_handle++;
  bitmaps()[h] = std::move(b);
  return h;
}

// Reads in two steps: the begin call parses the header and fills in the size, and the finish call
// converts to the format set in between. out is written only after both have succeeded.
int decode_png(const unsigned char *p, size_t n, Bitmap *out) {
  png_image image;
  // libpng expects the structure zeroed and its version set before the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, p, n))
    return fail(UIEBadFileFormat, "PNG image unreadable: %s", image.message);
  // Checked before the pixel buffer is allocated, so a header claiming a huge size costs no
  // memory. The limit matches that of decode_dib.
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    png_image_free(&image);
    return fail(UIEBadFileFormat, "PNG image size %u x %u", image.width, image.height);
  }
  // Blue, green, red, alpha bytes are 0xAARRGGBB words on this little-endian
  // machine, not premultiplied, as every bitmap here.
  image.format = PNG_FORMAT_BGRA;
  std::vector<unsigned> pixels(static_cast<size_t>(image.width) * image.height);
  // The background may be null because the chosen format keeps alpha, and a row stride of 0 means
  // rows packed without gaps, as pixels expects.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return fail(UIEBadFileFormat, "PNG image unreadable: %s", image.message);
  }
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels = std::move(pixels);
  return 0;
}

// Checks every directory entry before decoding, so one entry pointing outside the file rejects the
// whole icon even if another image would have been chosen.
int decode_ico(const std::vector<unsigned char> &f, Bitmap *out) {
  if (f.size() < 6 || u16(&f[0]) != 0 || u16(&f[2]) != 1) return fail(UIEBadFileFormat, "not an icon file");
  unsigned count = u16(&f[4]);
  // The directory is 6 bytes plus 16 per image, so three images need 54 bytes.
  if (count == 0 || f.size() < 6 + 16 * static_cast<size_t>(count)) return fail(UIEBadFileFormat, "icon directory cut short");
  // The largest image, and of equal sizes the deepest one. Images stored as
  // PNG (the large ones of newer icons) count only when there is no other:
  // the bitmap images are the sizes drawn in table cells and buttons.
  int best = -1, bestPng = -1;
  long bestScore = -1, bestPngScore = -1;
  for (unsigned k = 0; k < count; k++) {
    const unsigned char *e = &f[6 + 16 * k];
    size_t size = u32(e + 8), offset = u32(e + 12);
    // Compares size with what is left after offset instead of adding the two, so no sum can wrap
    // round.
    if (offset >= f.size() || size > f.size() - offset) return fail(UIEBadFileFormat, "icon image outside the file");
    // A side of 256 does not fit in the byte and is stored as 0.
    long w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // The factor 64 lets area outweigh any depth below 64: 48 x 48 at 4 bits scores 147460, 32 x
    // 32 at 32 bits only 65568.
    long score = w * h * 64 + u16(e + 6);
    bool png = is_png(&f[offset], size);
    long &top = png ? bestPngScore : bestScore;
    if (score > top) {
      top = score;
      (png ? bestPng : best) = static_cast<int>(k);
    }
  }
  // There is at least one entry and any score beats -1, so if best is still -1, bestPng is a valid
  // index.
  bool png = best < 0;
  const unsigned char *e = &f[6 + 16 * static_cast<size_t>(png ? bestPng : best)];
  size_t size = u32(e + 8), offset = u32(e + 12);
  return png ? decode_png(&f[offset], size, out) : decode_dib(&f[offset], size, true, out);
}

int decode_bmp(const std::vector<unsigned char> &f, Bitmap *out) {
  if (f.size() < 14 || f[0] != 'B' || f[1] != 'M') return fail(UIEBadFileFormat, "not a BMP file");
  size_t offset = u32(&f[10]);
  if (offset > f.size()) return fail(UIEBadFileFormat, "BMP pixel data outside the file");
  // The DIB decoder expects the rows right after the palette; give it the
  // header and the rows as they lie.
  size_t headerSize = u32(&f[14]);
  unsigned bpp = u16(&f[28]), used = u32(&f[46]);
  // The palette count follows the same rule as in decode_dib, which uses it to find the rows;
  // change both together.
  size_t colours = bpp <= 8 ? (used ? used : 1u << bpp) : 0;
  // The minimum keeps the copy inside the file when the header claims more header and palette than
  // there is data.
  std::vector<unsigned char> dib(f.begin() + 14, f.begin() + 14 + static_cast<long>(std::min(f.size() - 14, headerSize + colours * 4)));
  if (headerSize < 40) return fail(UIEBadFileFormat, "BMP header too short");
  // Starting at the offset from the file header drops any gap before the rows. Bytes after the
  // rows come along and do no harm, since decode_dib only asks for at least what it needs.
  dib.insert(dib.end(), f.begin() + static_cast<long>(offset), f.end());
  return decode_dib(dib.data(), dib.size(), false, out);
}

// Writes the low byte first whatever the machine's own order: 0x1234 goes out as 34 12.
static void put16(std::vector<unsigned char> &v, unsigned x) {
  v.push_back(static_cast<unsigned char>(x));
  v.push_back(static_cast<unsigned char>(x >> 8));
}
static void put32(std::vector<unsigned char> &v, unsigned x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

std::vector<unsigned char> encode_bmp(const Bitmap &b) {
  // Three bytes a pixel, rounded up to a multiple of 4: 5 pixels are 15 bytes, (15 + 3) / 4 * 4 =
  // 16, so one zero byte ends each row.
  size_t stride = (static_cast<size_t>(b.width) * 3 + 3) / 4 * 4;
  size_t dataSize = stride * static_cast<size_t>(b.height);
  std::vector<unsigned char> v;
  v.reserve(54 + dataSize);
  v.push_back('B');
  v.push_back('M');
  put32(v, static_cast<unsigned>(54 + dataSize));
  put32(v, 0);
  // The rows start after 14 bytes of file header and 40 of bitmap header, as 24-bit pixels need no
  // palette.
  put32(v, 54);
  put32(v, 40);
  put32(v, static_cast<unsigned>(b.width));
  put32(v, static_cast<unsigned>(b.height));  // positive: bottom row first
  put16(v, 1);
  put16(v, 24);
  put32(v, 0);
  put32(v, static_cast<unsigned>(dataSize));
  put32(v, 3780);  // 96 dots per inch
  put32(v, 3780);
  put32(v, 0);
  put32(v, 0);
  for (int y = b.height - 1; y >= 0; y--) {
    size_t start = v.size();
    for (int x = 0; x < b.width; x++) {
      unsigned px = b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)];
      unsigned a = px >> 24;
      for (int shift : {0, 8, 16}) {  // blue, green, red over white
        unsigned c = (px >> shift) & 0xFF;
        // Adding 127 rounds the division: black at alpha 128 gives (0 + 255 * 127 + 127) / 255 =
        // 127. Alpha 255 gives c back unchanged, alpha 0 gives 255.
        v.push_back(static_cast<unsigned char>((c * a + 255 * (255 - a) + 127) / 255));
      }
    }
    v.resize(start + stride, 0);
  }
  return v;
}

}  // namespace cvi

using namespace cvi;

int GetBitmapFromFile(const char *fileName, int *bitmap) {
  // Pictures live beside the panel files, and are found the same way.
  std::vector<unsigned char> data;
  if (!fileName || !read_file(resolve_panel_file(fileName).c_str(), &data))
    return fail(UIEFileNotFound, "picture \"%s\" not found", fileName ? fileName : "");
  Bitmap b;
  const char *dot = strrchr(fileName, '.');
  // The content decides the decoder; the extension is only logged. Whatever is neither BMP nor PNG
  // is tried as an icon.
  bool isBmp = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
  int rc = isBmp                             ? decode_bmp(data, &b)
           : is_png(data.data(), data.size()) ? decode_png(data.data(), data.size(), &b)
                                              : decode_ico(data, &b);
  if (rc < 0) {
    log_line("picture \"%s\" (%s) cannot be read", fileName, dot ? dot : "no extension");
    return rc;
  }
  *bitmap = add_bitmap(std::move(b));
  return 0;
}

// Frees the pixels and ends any pointer find_bitmap gave for this handle. Discarding the same
// handle twice fails the second time.
int DiscardBitmap(int bitmap) {
  if (!bitmaps().erase(bitmap)) return fail(UIEInvalidArgument, "bitmap %d does not exist", bitmap);
  return 0;
}

int GetBitmapInfo(int bitmap, int *width, int *height) {
  const Bitmap *b = find_bitmap(bitmap);
  if (!b) return fail(UIEInvalidArgument, "bitmap %d does not exist", bitmap);
  if (width) *width = b->width;
  if (height) *height = b->height;
  return 0;
}

// A short buffer is not an error: a 4 x 4 bitmap with maxPixels 10 gives two full rows and two
// pixels of the third. A negative maxPixels copies nothing.
int GetBitmapPixels(int bitmap, unsigned *pixels, int maxPixels) {
  const Bitmap *b = find_bitmap(bitmap);
  if (!b) return fail(UIEInvalidArgument, "bitmap %d does not exist", bitmap);
  size_t n = std::min(b->pixels.size(), static_cast<size_t>(std::max(0, maxPixels)));
  std::copy(b->pixels.begin(), b->pixels.begin() + static_cast<long>(n), pixels);
  return 0;
}

// The caller must supply width * height pixels, top row first. They are copied, so the array may
// be released afterwards.
int NewBitmapFromPixels(int width, int height, const unsigned *pixels, int *bitmap) {
  if (width <= 0 || height <= 0 || !pixels) return fail(UIEInvalidArgument, "bitmap of %d x %d", width, height);
  Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  *bitmap = add_bitmap(std::move(b));
  return 0;
}

int SaveBitmapToFile(const char *fileName, int bitmap) {
  const Bitmap *b = find_bitmap(bitmap);
  // Checked before the file is opened, so an unknown handle does not empty an existing file.
  if (!b) return fail(UIEInvalidArgument, "bitmap %d does not exist", bitmap);
  std::vector<unsigned char> data = encode_bmp(*b);
  FILE *f = fileName ? fopen(fileName, "wb") : nullptr;
  if (!f) return fail(UIEIOError, "cannot write \"%s\"", fileName ? fileName : "");
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose stands left of the && so that it runs even after a short write. Its result counts too,
  // because buffered data may fail to reach the disk only then.
  ok = fclose(f) == 0 && ok;
  return ok ? 0 : fail(UIEIOError, "cannot write \"%s\"", fileName);
}

int ClipboardPutBitmap(int bitmap) {
  const Bitmap *b = find_bitmap(bitmap);
  if (!b) return fail(UIEInvalidArgument, "bitmap %d does not exist", bitmap);
  clipboard.hasBitmap = true;
  clipboard.bitmap = *b;
  state().clipboardText.clear();
  return 0;
}

// Each call that finds a bitmap makes a new handle, which the caller has to discard. Both pointers
// are written in every case, so neither may be null.
int ClipboardGetBitmap(int *bitmap, int *available) {
  *available = clipboard.hasBitmap ? 1 : 0;
  *bitmap = clipboard.hasBitmap ? add_bitmap(clipboard.bitmap) : 0;
  return 0;
}

// Text and a bitmap share the clipboard: putting one clears the other.
int ClipboardPutText(const char *text) {
  // Null counts as empty text: it still drops the bitmap, and ClipboardGetText then reports
  // nothing available.
  state().clipboardText = text ? text : "";
  clipboard.hasBitmap = false;
  return 0;
}

// Cuts the text to maxLength - 1 bytes and terminates it: "abcdef" with maxLength 4 gives "abc".
// The cut is not reported. A null text asks only whether there is any.
int ClipboardGetText(char *text, int maxLength, int *available) {
  const std::string &t = state().clipboardText;
  if (available) *available = t.empty() ? 0 : 1;
  if (text && maxLength > 0) {
    size_t n = std::min(t.size(), static_cast<size_t>(maxLength - 1));
    memcpy(text, t.data(), n);
    text[n] = 0;
  }
  return 0;
}
