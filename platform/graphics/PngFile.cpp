/*
 * Converts between bitmaps and in-memory PNG data through libpng's simplified png_image interface,
 * always as 8-bit RGB with no alpha. Writing unpacks each 32-bit bitmap pixel into three bytes,
 * then has libpng encode them in two passes: one learns the size and one fills the buffer. Reading
 * checks the header's dimensions against limits before decoding into an RGB buffer, then packs the
 * bytes back into pixels. Every failure frees the png_image and throws EInvalidGraphic with
 * libpng's message.
 */
#include "platform/graphics/PngFile.h"

#include <png.h>

#include <string>

#include "platform/graphics/Bitmap.h"

std::vector<uint8_t> WritePng(const TBitmap& bitmap)
{
    if (bitmap.Empty()) throw EInvalidGraphic("Cannot write an empty bitmap as PNG");
    const size_t w = size_t(bitmap.DeviceWidth()), h = size_t(bitmap.DeviceHeight());
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t y = 0; y < h; ++y) {
        const uint32_t* s = bitmap.ScanLine(int32_t(y));
        uint8_t* o = rgb.data() + y * w * 3;
        for (size_t x = 0; x < w; ++x) {
            // Pixels are 0x00RRGGBB: the shifts take red from bits 16-23, green from 8-15 and blue
            // from 0-7, and the top byte is dropped.
            o[3 * x] = uint8_t(s[x] >> 16);
            o[3 * x + 1] = uint8_t(s[x] >> 8);
            o[3 * x + 2] = uint8_t(s[x]);
        }
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports in size the bytes the encoding needs; a row stride of
    // 0 means rows packed with no gap, w * 3 bytes each.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        std::string why = img.message;
        png_image_free(&img);
        throw EInvalidGraphic("Cannot encode PNG: " + why);
    }
    std::vector<uint8_t> out(size);
    bool ok = png_image_write_to_memory(&img, out.data(), &size, 0, rgb.data(), 0, nullptr);
    std::string why = img.message;
    png_image_free(&img);
    if (!ok) throw EInvalidGraphic("Cannot encode PNG: " + why);
    // The second pass sets size to the bytes actually written, so the vector is cut to that.
    out.resize(size);
    return out;
}

void ReadPng(const uint8_t* data, size_t size, TBitmap& out)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        std::string why = img.message;
        png_image_free(&img);
        throw EInvalidGraphic("PNG image is not valid: " + why);
    }
    // Bounded before anything is allocated: a header may claim any size. Deflate packs
    // at most 1032 bytes into one, so the data must be able to hold the pixels.
    const uint64_t pixels = uint64_t(img.width) * img.height;
    // Example of the last bound: 1000 bytes of data allow at most 1000 * 1032 + 65536 = 1097536
    // bytes of RGB, about 365845 pixels, whatever the header claims.
    if (img.width == 0 || img.height == 0 || img.width > 65536 || img.height > 65536 ||
        pixels > uint64_t(TBitmap::kMaxPixels) || pixels * 3 > uint64_t(size) * 1032 + 65536) {
        png_image_free(&img);
        throw EInvalidGraphic("PNG image is not valid: size out of range");
    }
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t(PNG_IMAGE_SIZE(img)));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        std::string why = img.message;
        png_image_free(&img);
        throw EInvalidGraphic("PNG image is not valid: " + why);
    }
    TBitmap b;
    b.SetSize(int32_t(img.width), int32_t(img.height));
    for (uint32_t y = 0; y < img.height; ++y) {
        const uint8_t* in = rgb.data() + size_t(y) * img.width * 3;
        uint32_t* o = b.ScanLine(int32_t(y));
        for (uint32_t x = 0; x < img.width; ++x)
            o[x] = (uint32_t(in[3 * x]) << 16) | (uint32_t(in[3 * x + 1]) << 8) | in[3 * x + 2];
    }
    png_image_free(&img);
    // The bitmap is built aside and handed over only after every step has succeeded.
    out.TakeImage(b);
}
