// What the parameter pages say about their fields and their writes: the tooltips of changed and
// refused fields, a write refused for a field, the status line after a good write, the message
// after a failed one, and the questions before a read or a leave would drop typed values.
#pragma once

#include <cstdint>
#include <string>

#include "link/blocks.h"
#include "link/exchange_record.h"
#include "present/page_titles.h"

namespace kvn {

// The fields as the pages name them: the pages label their fields with these, and the warning
// after opening an implausible parameter file names the fields the same way.
inline constexpr const char* kLossCheckLabel = "Проверять отсутствие связи";
inline constexpr const char* kLossTimeLabel = "Время отсутствия связи";
inline constexpr const char* kControlModeLabel = "Режим управления";
inline constexpr const char* kPollIntervalLabel = "Интервал опроса";
inline constexpr const char* kDeviceAddressLabel = "Текущий адрес";
inline constexpr const char* kBaudRateLabel = "Скорость обмена";
// Followed by the channel's, input's or output's number, counted from 1.
inline constexpr const char* kStartValueLabel = "Начальная точка: канал ";
inline constexpr const char* kEndValueLabel = "Конечная точка: канал ";
inline constexpr const char* kFaultMinLabel = "MIN (неисправн.): канал ";
inline constexpr const char* kFaultMaxLabel = "MAX (неисправн.): канал ";
inline constexpr const char* kAnalogRoleLabel = "Аналоговый вход ";
inline constexpr const char* kOutputRoleLabel = "Дискретный выход ";
inline constexpr const char* kOutputLevelLabel = "Норма выхода ";
inline constexpr const char* kStartOutputLabel = "При старте: выход ";
inline constexpr const char* kLossOutputLabel = "При отсутствии связи: выход ";
inline constexpr const char* kShortCheckLabel = "На короткое: выход ";
inline constexpr const char* kOpenCheckLabel = "На обрыв: выход ";
inline constexpr const char* kNormLabel = "Норма ";
inline constexpr const char* kDacStartLabel = "При старте: значение ЦАП №";
inline constexpr const char* kStartCodeLabel = "Начальная точка (АЦП): канал ";
inline constexpr const char* kEndCodeLabel = "Конечная точка (АЦП): канал ";
inline constexpr const char* kQuartzLabel = "Частота кварца";
inline constexpr const char* kPortLabel = "COM порт";
// A byte of the settings block the page does not show, or the part of it the page leaves out,
// by its offset in the block.
inline constexpr const char* kUnshownByteLabel = "Байт %d блока (не показан)";

// Units the pages write beside their fields.
inline constexpr const char* kSecondsUnit = "сек";
inline constexpr const char* kHertzUnit = "Гц";
inline constexpr const char* kPollIntervalUnit = "*10 мсек";
// The port dialog: its title and its frame.
inline constexpr const char* kPortDialogTitle = "COM порт";
inline constexpr const char* kConverterGroup = "Преобразователь RS232/RS485";

// A field as the parameter check names it ("settings.lossTime", "regulation.analogRoles[1]"), the
// way the page names it ("Время отсутствия связи", "Аналоговый вход 2"); a name the pages do not
// show stays as it is.
std::string FieldLabel(const std::string& field);

// A field the user changed and has not written: what the controller holds there.
std::string ChangedFieldTip(const std::string& controllerValue);
// A field whose text is refused: the range it allows.
std::string RefusedFieldTip(const std::string& range);
// A write refused before anything is sent, for the field `label` holding `text`.
std::string WriteRefusedText(const std::string& label, const std::string& text, const std::string& range);

// The block or value a write command sends, for messages: "Параметры регулирования"; nullptr for
// a code that writes nothing the pages edit.
const char* WrittenSubject(int writeCode);
// The status line after a good write: "Параметры регулирования записаны".
std::string WrittenText(int writeCode);
// The message after a failed write: what was not written, the reason in the traffic monitor's
// words, the port and the address, and that the changed fields stay marked.
std::string WriteFailedText(int writeCode, ExchangeVerdict verdict, std::uint8_t detail, int portNumber,
                            std::uint8_t address);

// "Записать новый адрес 0x21 вместо 0x70?"
std::string NewAddressQuestion(std::uint8_t oldAddress, std::uint8_t newAddress);
// Names the controller's serial number (or that it has not been read) and the one to be written.
std::string SerialNumberQuestion(const VersionBlock* read, const VersionBlock& typed);

// Asked before the main menu's commands that change the controller's state.
inline constexpr const char* kRebootQuestion = "Перезагрузить контроллер?";
inline constexpr const char* kSetOutputsQuestion = "Задать состояние выходов контроллера?";
inline constexpr const char* kResetAlarmsQuestion = "Сбросить аварии контроллера?";

// Asked before a read the user asked for replaces changed fields.
inline constexpr const char* kReadOverwritesText =
    "Изменённые и не записанные значения на странице будут заменены прочитанными из контроллера. "
    "Продолжить?";
// Asked before closing the window, opening a file or changing the port drops changed fields.
inline constexpr const char* kUnwrittenChangesText =
    "Изменённые значения не записаны в контроллер и будут потеряны. Продолжить?";

}  // namespace kvn
