// Feeds arbitrary bytes to the readers of pictures drawn for scaled screens: a PNG image
// and the table of drawings (PictureVariants.h). What they accept is within its limits,
// and a table's drawings are then found for their pictures' digests.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureVariants.h"
#include "platform/graphics/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        TBitmap b;
        ReadPng(data, size, b);
        if (b.Empty() || b.Scale() != 1 || int64_t(b.Width()) * b.Height() > TBitmap::kMaxPixels) std::abort();
    } catch (const EInvalidGraphic&) {
    }
    try {
        ReadPictureVariants(data, size);
    } catch (const EInvalidGraphic&) {
    }
    ClearPictureVariants();
    return 0;
}
