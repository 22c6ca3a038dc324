// Bitmaps of the user-interface run-time: pictures loaded from ".ico" and
// ".bmp" files, bitmaps made from rendered panels and controls, the bitmap
// clipboard and Windows BMP output. A bitmap is a handle (> 0) to 32-bit
// pixels 0xAARRGGBB held in memory until DiscardBitmap.
#pragma once

int GetBitmapFromFile(const char *fileName, int *bitmap);
int DiscardBitmap(int bitmap);
int GetBitmapInfo(int bitmap, int *width, int *height);
// The pixels, row by row from the top; as many as fit.
int GetBitmapPixels(int bitmap, unsigned *pixels, int maxPixels);
int NewBitmapFromPixels(int width, int height, const unsigned *pixels, int *bitmap);
// Writes a 24-bit Windows BMP (transparent pixels on white).
int SaveBitmapToFile(const char *fileName, int bitmap);

int ClipboardPutBitmap(int bitmap);
// A new bitmap with what the clipboard holds; *available 0 when it holds none.
int ClipboardGetBitmap(int *bitmap, int *available);
int ClipboardPutText(const char *text);
int ClipboardGetText(char *text, int maxLength, int *available);
