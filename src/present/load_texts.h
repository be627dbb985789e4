// The load page's own texts beside the flash loader's: the file dialog, its buttons, the refusal
// without a link and the question asked when the window is closed during a transfer.
#pragma once

#include <array>

namespace kvn {

inline constexpr const char* kHexDialogTitle = "Выбрать HEX файл ...";
inline constexpr std::array<const char*, 2> kHexFileFilters = {"KVN save (*.hex)", "All Files (*.*)"};
inline constexpr const char* kHexDefaultSuffix = "hex";
inline constexpr const char* kCancelLoadText = "Отмена";
inline constexpr const char* kResumeButtonText = "Продолжить с этой страницы";
inline constexpr const char* kLoadWithoutLinkText = "Загрузка невозможна: нет связи с контроллером.";
inline constexpr const char* kCloseDuringTransferText =
    "Идёт загрузка FLASH. Остановить загрузку после текущей команды и закрыть программу?";

}  // namespace kvn
