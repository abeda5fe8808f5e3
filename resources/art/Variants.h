// The drawings of the project's pictures for scaled screens: every picture the program
// shows, drawn again at scale 2 and 3, for the resource PICTUREVARIANTS
// (platform/graphics/PictureVariants.h).
#pragma once

#include <string>

namespace art {

// The resource's bytes. Each picture's scale-1 form is taken as the program will hold it
// (after the trip through a BMP file or an icon file), so its digest is the one the
// program computes.
std::string DrawPictureVariants();

}  // namespace art
