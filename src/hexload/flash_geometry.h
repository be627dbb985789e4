// Where the image goes in the controller's flash, and in what pieces.
#pragma once

namespace kvn {

inline constexpr int kFlashBlockSize = 128;
inline constexpr int kFlashPageSize = 512;
inline constexpr int kFlashPages = 58;  // image offsets 0x0000..0x73FF
inline constexpr int kFlashLoadableEnd = kFlashPages * kFlashPageSize;
inline constexpr int kFlashProgressEnd = kFlashPages * 4;
inline constexpr int kFlashBase = 0x7800;  // flash address of image offset 0

}  // namespace kvn
