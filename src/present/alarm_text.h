// The alarm line: which alarm the controller reports, in words, red while an alarm is active.
#pragma once

#include <optional>

#include "link/blocks.h"
#include "present/colours.h"

namespace kvn {

// The line's text before the first status read.
inline constexpr const char* kAlarmLineInitialText = "Код/Описание";

// Bit 1 ("Авария") of statusFlags.
bool AlarmActive(const StatusBlock& status);

// "Ошибок нет." without an active alarm, else the text of alarmCode ("Неизвестная ошибка" for a
// code that names no alarm).
const char* AlarmText(const StatusBlock& status);

// White on red while an alarm is active; otherwise none, the label keeps the style's colours.
std::optional<LabelColours> AlarmLineColours(const StatusBlock& status);

}  // namespace kvn
