#include "present/field_texts.h"

#include <string_view>

#include "link/commands.h"
#include "present/format.h"
#include "present/input_assignment.h"
#include "present/monitor_text.h"
#include "present/regulation_fields.h"

namespace kvn {
namespace {

struct WriteSubject {
  int code;
  const char* subject;  // for "... не записаны"
  const char* written;  // the status line's text after a good write
  bool plural;
};

constexpr WriteSubject kWriteSubjects[] = {
    {CMD_WriteSettings, "Параметры управления", "Параметры управления записаны", true},
    {CMD_WriteCalibrate, "Калибровочные константы", "Калибровочные константы записаны", true},
    {CMD_WriteRegulate, "Параметры регулирования", "Параметры регулирования записаны", true},
    {CMD_WriteSN, "Серийный номер", "Серийный номер записан", false},
    {CMD_WriteAddress, "Новый адрес", "Новый адрес записан", false},
};

struct FieldName {
  std::string_view field;  // as the parameter check names it, a number's brackets left empty
  const char* label;
};

constexpr FieldName kSingleFields[] = {
    {"settings.lossCheck", kLossCheckLabel},  {"settings.lossTime", kLossTimeLabel},
    {"regulation.controlMode", kControlModeLabel}, {"deviceAddress", kDeviceAddressLabel},
    {"baudIndex", kBaudRateLabel},            {"pollInterval", kPollIntervalLabel},
};

// Numbered from 1 on the pages, from 0 in the blocks.
constexpr FieldName kNumberedFields[] = {
    {"calibration.channels[].startValue", kStartValueLabel},
    {"calibration.channels[].startValue+valueSpan", kEndValueLabel},
    {"calibration.channels[].faultMin", kFaultMinLabel},
    {"calibration.channels[].faultMax", kFaultMaxLabel},
    {"regulation.analogRoles[]", kAnalogRoleLabel},
    {"regulation.outputRoles[]", kOutputRoleLabel},
};

constexpr std::string_view kInputRoles = "regulation.inputRoles[]";
constexpr std::string_view kRegulationPrefix = "regulation.";

const WriteSubject* FindSubject(int code) {
  for (const WriteSubject& subject : kWriteSubjects) {
    if (subject.code == code) return &subject;
  }
  return nullptr;
}

}  // namespace

std::string FieldLabel(const std::string& field) {
  for (const FieldName& name : kSingleFields) {
    if (name.field == field) return name.label;
  }
  if (field.starts_with(kRegulationPrefix)) {
    for (const RegulationEdit& edit : RegulationEdits()) {
      if (field.substr(kRegulationPrefix.size()) == edit.name) return edit.label;
    }
  }
  const std::size_t open = field.find('[');
  const std::size_t close = field.find(']', open);
  if (open == std::string::npos || close == std::string::npos || close == open + 1) return field;
  int index = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (field[i] < '0' || field[i] > '9' || index > 1000) return field;
    index = index * 10 + (field[i] - '0');
  }
  const std::string key = field.substr(0, open + 1) + field.substr(close);
  if (key == kInputRoles) return InputDialogCaption(index);
  for (const FieldName& name : kNumberedFields) {
    if (name.field == key) return name.label + std::to_string(index + 1);
  }
  return field;
}

std::string ChangedFieldTip(const std::string& controllerValue) {
  return "Изменено, не записано. В контроллере: " + controllerValue;
}

std::string RefusedFieldTip(const std::string& range) {
  return "Недопустимое значение. Допустимо: " + range;
}

std::string WriteRefusedText(const std::string& label, const std::string& text, const std::string& range) {
  return "Поле \"" + label + "\": недопустимое значение \"" + text + "\" (допустимо: " + range +
         ").\nНичего не записано.";
}

const char* WrittenSubject(int writeCode) {
  const WriteSubject* subject = FindSubject(writeCode);
  return subject != nullptr ? subject->subject : nullptr;
}

std::string WrittenText(int writeCode) {
  const WriteSubject* subject = FindSubject(writeCode);
  return subject != nullptr ? subject->written : std::string();
}

std::string WriteFailedText(int writeCode, ExchangeVerdict verdict, std::uint8_t detail, int portNumber,
                            std::uint8_t address) {
  const WriteSubject* subject = FindSubject(writeCode);
  if (subject == nullptr) return {};
  ExchangeRecord failure;
  failure.verdict = verdict;
  failure.detail = detail;
  return Sprintf("%s не %s: %s.\nПорт COM%d, адрес 0x%02X.\nИзменённые поля остаются отмеченными.",
                 subject->subject, subject->plural ? "записаны" : "записан",
                 MonitorVerdictText(failure).c_str(), portNumber, unsigned{address});
}

std::string NewAddressQuestion(std::uint8_t oldAddress, std::uint8_t newAddress) {
  return Sprintf("Записать новый адрес 0x%02X вместо 0x%02X?", unsigned{newAddress}, unsigned{oldAddress});
}

namespace {

std::string SerialNumberText(const VersionBlock& version) {
  return Sprintf("%02u.%02u.%03u", unsigned{version.snYear}, unsigned{version.snMonth},
                 unsigned{version.snNumber});
}

}  // namespace

std::string SerialNumberQuestion(const VersionBlock* read, const VersionBlock& typed) {
  const std::string old = read != nullptr ? SerialNumberText(*read) : "(не прочитан)";
  return "Записать серийный номер " + SerialNumberText(typed) + " вместо " + old + "?";
}

}  // namespace kvn
