// Colours of the main window's live labels. Where a rule does not name a colour the label keeps
// the style's own colours.
#pragma once

#include <cstdint>

namespace kvn {

struct Rgb {
  std::uint8_t red, green, blue;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kGrey{128, 128, 128};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

struct LabelColours {
  Rgb text;
  Rgb background;
  friend constexpr bool operator==(LabelColours, LabelColours) = default;
};

// Black on green: an output that is on, the reply counter, the command label while all is well.
inline constexpr LabelColours kGoodColours{kBlack, kGreen};
// White on grey: an output that is off.
inline constexpr LabelColours kIdleColours{kWhite, kGrey};
// White on red: an active alarm, the link error counter, the command label after a failed exchange.
inline constexpr LabelColours kAlertColours{kWhite, kRed};

// A parameter field the user changed and has not written; a field whose text is refused.
inline constexpr Rgb kChangedFieldBackground{255, 236, 150};
inline constexpr Rgb kRefusedFieldBackground{255, 180, 180};

inline constexpr LabelColours kReplyCounterColours = kGoodColours;
inline constexpr LabelColours kLinkErrorCounterColours = kAlertColours;

}  // namespace kvn
