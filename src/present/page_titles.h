// The titles of the parameter sheet's pages and of the groups on them, as the pages show them; the
// commissioning report names its groups with the same words.
#pragma once

namespace kvn {

// The parameter comparison takes these titles as each field's page, so a selector equal to one of
// them matches the fields of that page.
inline constexpr const char* kSettingsPageTitle = "Выходы/Адрес";
inline constexpr const char* kRegulationPageTitle = "Регулирование";
inline constexpr const char* kCalibrationPageTitle = "Калибровка";
inline constexpr const char* kLoadPageTitle = "Загрузка";

// Выходы/Адрес
inline constexpr const char* kOutputStatesGroup = "Состояние выходов:";
// The comparison shows a group without its trailing colon, so "При старте:" becomes "При старте";
// captions without a colon, such as kAddressGroup, stay whole.
inline constexpr const char* kAtStartGroup = "При старте:";
inline constexpr const char* kOnLinkLossGroup = "При отсутствии связи:";
inline constexpr const char* kOutputMonitoringGroup = "Контроль выходов:";
// Column heads over the per-output check and norm cells, not group captions.
inline constexpr const char* kShortCheckHead = "На короткое";
inline constexpr const char* kOpenCheckHead = "На обрыв";
inline constexpr const char* kNormHead = "Норма";
inline constexpr const char* kDacGroup = "Управление ЦАП:";
// Indexed by DAC number from 0: kDacValueLabels[1] labels DAC №2.
inline constexpr const char* kDacValueLabels[2] = {"Значение ЦАП №1:", "Значение ЦАП №2:"};
inline constexpr const char* kAddressGroup = "Адрес контроллера / Серийный №";
inline constexpr const char* kSerialNumberLabel = "Серийный №:";

// Регулирование
inline constexpr const char* kControlModeGroup = "Режим управления:";
inline constexpr const char* kDiscreteInputsGroup = "Дискретные входы";
// The spaces inside the parentheses are part of the caption, so a selector must repeat them to
// match this group.
inline constexpr const char* kAnalogInputsGroup = "Аналоговые входы ( 4-20 mA )";
inline constexpr const char* kAnalogRoleHead = "Назначение входа";
inline constexpr const char* kDiscreteOutputsGroup = "Дискретные выходы";
inline constexpr const char* kOutputRoleHead = "Назначение выхода";
inline constexpr const char* kContactorGroup = "Проверка контакторов:";
inline constexpr const char* kDriveGroup = "Преобразователь частоты (ПЧ):";

// Калибровка
inline constexpr const char* kCalibrationGroup = "Калибровочные константы";
// Heads of the calibration table's two columns: the physical value and the ADC code shown in hex.
inline constexpr const char* kPhysicalValueHead = "Физ. значение";
inline constexpr const char* kAdcCodeHead = "АЦП (HEX)";
inline constexpr const char* kQuartzGroup = "Частота кварца";

// The main window's output indicators.
inline constexpr const char* kOutputValuesGroup = "Значение выходов:";

}  // namespace kvn
