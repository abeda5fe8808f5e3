/*
 * Builds the picture-variants resource as pairs. Each pair holds a scale-1 base as the program
 * will load it and a drawing of the same picture at scale 2 or 3. Bitmap pictures get their base
 * by a round trip through BMP bytes. The emblem gets its base from a TIcon built from its image
 * and mask. The keep vector owns every bitmap, so the raw pointers in pairs stay valid until
 * WritePictureVariants has read them.
 */
#include "resources/art/Variants.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/BmpFile.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/PictureVariants.h"
#include "resources/art/FilmStrips.h"
#include "resources/art/SetupPictures.h"

namespace art {

namespace {

constexpr int kScales[] = {2, 3};

// A picture as the program reads it back from a BMP file.
std::unique_ptr<TBitmap> ThroughBmp(const TBitmap& b)
{
    // Writing and reading back through a BMP applies whatever the file format changes, so the base
    // matches what the program loads.
    const std::vector<uint8_t> bytes = WriteBmp(b);
    auto out = std::make_unique<TBitmap>();
    ReadBmp(bytes.data(), bytes.size(), *out);
    return out;
}

}  // namespace

std::string DrawPictureVariants()
{
    std::vector<std::unique_ptr<TBitmap>> keep;
    std::vector<std::pair<const TBitmap*, const TBitmap*>> pairs;
    auto add = [&](std::unique_ptr<TBitmap> base, std::unique_ptr<TBitmap> drawing) {
        pairs.emplace_back(base.get(), drawing.get());
        keep.push_back(std::move(base));
        keep.push_back(std::move(drawing));
    };

    // Pictures kept as BMP files: the film strips, the wizard's side picture, the glyph.
    const std::vector<std::function<void(TBitmap&)>> pictures = {
        DrawExclamStrip, DrawErrorStrip, DrawInformStrip, DrawInterrStrip, DrawWizardPicture, DrawNewFolderGlyph,
    };
    for (const auto& draw : pictures) {
        TBitmap one;
        draw(one);
        for (int s : kScales) {
            auto drawing = std::make_unique<TBitmap>();
            drawing->SetScale(s);
            draw(*drawing);
            // ThroughBmp is called once per scale, so each pair owns a separate copy of the same
            // base.
            add(ThroughBmp(one), std::move(drawing));
        }
    }

    // The emblem, kept as an icon: its image and its mask.
    TBitmap image, mask;
    DrawSetupIcon(image, mask);
    TIcon icon;
    icon.SetImage(image, mask);
    for (int s : kScales) {
        auto image2 = std::make_unique<TBitmap>(), mask2 = std::make_unique<TBitmap>();
        image2->SetScale(s);
        // Only the image's scale is set, because DrawSetupIcon gives the mask the image's scale.
        DrawSetupIcon(*image2, *mask2);
        auto baseImage = std::make_unique<TBitmap>(), baseMask = std::make_unique<TBitmap>();
        baseImage->Assign(&icon.Image());
        baseMask->Assign(&icon.Mask());
        // The scaled mask takes the monochrome setting of the mask that the icon holds, so each
        // mask pair has the same format.
        mask2->SetMonochrome(icon.Mask().Monochrome());
        add(std::move(baseImage), std::move(image2));
        add(std::move(baseMask), std::move(mask2));
    }
    return WritePictureVariants(pairs);
}

}  // namespace art
