// The bitmaps behind the handles, for the table's picture cells, the canvas
// and the renderer, and the decoders of the picture files the program loads.
#pragma once

#include <string>
#include <vector>

namespace cvi {

struct Bitmap {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;  // 0xAARRGGBB, not premultiplied, top row first
};

const Bitmap *find_bitmap(int handle);
int add_bitmap(Bitmap b);  // the new handle
// Windows icon files: the largest image not stored as PNG, of 1, 4, 8, 24 or
// 32 bits with its AND mask, else the largest PNG image. 0 or a negative code.
int decode_ico(const std::vector<unsigned char> &file, Bitmap *out);
int decode_png(const unsigned char *file, size_t size, Bitmap *out);
int decode_bmp(const std::vector<unsigned char> &file, Bitmap *out);
std::vector<unsigned char> encode_bmp(const Bitmap &b);

}  // namespace cvi
