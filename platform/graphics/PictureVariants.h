// Pictures drawn for more than one scale.
//
// A picture this project draws (an icon, a glyph, the wizard's side picture, a film
// strip) exists at scale 1, the size the forms and the code know, and may exist drawn
// again at scale 2 and 3: the same logical size with 4 and 9 times the pixels. A control
// showing a picture on a canvas of scale S takes the drawing for S when there is one;
// any other picture is drawn as it is, which the canvas enlarges by whole factors with
// nearest neighbour.
//
// Drawings for other scales are found by the digest of the scale-1 picture's pixels, so
// a picture finds them wherever it came from (a form description, a resource, code).
// They come from the program's resource "PICTUREVARIANTS", which the build makes
// (pallimer-art --variants) and which is read on first use, and from pictures a program
// draws at run time and registers itself.
//
// The resource, little-endian:
//
//   "PVR1"                        signature
//   u32 count                     at most kMaxPictureVariants
//   count times:
//     u64 digest                  PictureDigest of the scale-1 picture
//     u32 width, u32 height       its logical size
//     u8 scale                    2 .. TBitmap::kMaxScale
//     u8 flags                    bit 0: a monochrome bitmap (a mask)
//     u32 size, size bytes        a PNG file of width*scale x height*scale pixels
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"

constexpr uint32_t kMaxPictureVariants = 4096;

// FNV-1a over the logical size, the monochrome flag and the store of a picture.
uint64_t PictureDigest(const TBitmap& Picture);

// The drawing of Picture for Scale when one is known, else Picture itself (also for
// Scale 1 and for a picture that is not of scale 1).
const TBitmap& PictureForScale(const TBitmap& Picture, int Scale);

// Makes Variant (the same logical size as Picture, a scale above 1) the drawing of
// Picture for Variant's scale.
void RegisterPictureVariant(const TBitmap& Picture, const TBitmap& Variant);
// Draw draws the picture into the bitmap it is given, at that bitmap's scale: Picture
// gets the drawing at scale 1, and the drawings at 2 and 3 are registered.
void DrawAtEveryScale(TBitmap& Picture, const std::function<void(TBitmap&)>& Draw);

// The resource's bytes for pairs of (scale-1 picture, drawing at a larger scale).
std::string WritePictureVariants(const std::vector<std::pair<const TBitmap*, const TBitmap*>>& Variants);
// Reads such bytes and registers every drawing; raises EInvalidGraphic on damaged or
// hostile data (registering nothing then).
void ReadPictureVariants(const uint8_t* Data, size_t Size);
// Forgets every registered drawing (tests); the resource is read again on next use.
void ClearPictureVariants();
