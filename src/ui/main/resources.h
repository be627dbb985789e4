// Pictures from the program's resources: the application icon and the small images of the live
// lists (blank, information, warning, error, as a ListImage indexes them).
#pragma once

#include <QIcon>
#include <array>

namespace kvn {

QIcon AppIcon();

// The 64x16 strip cut into its four 16x16 images.
std::array<QIcon, 4> ListImageIcons();

}  // namespace kvn
