// PNG images (24-bit RGB, no alpha) of bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmap;

// Raises EInvalidGraphic when the encoder fails. Writes the bitmap's store.
std::vector<uint8_t> WritePng(const TBitmap& bitmap);
// Reads any PNG image (colours flattened to RGB, transparency dropped) into a bitmap of
// scale 1; raises EInvalidGraphic, leaving `out` unchanged, on damaged data or an image
// larger than TBitmap::kMaxPixels.
void ReadPng(const uint8_t* data, size_t size, TBitmap& out);
