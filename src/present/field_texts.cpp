/*
 * Russian texts for the parameter pages' fields and writes. A table maps each write command to its
 * subject, its status-line text and its grammatical number, and the write messages look codes up
 * in it. FieldLabel maps the parameter check's field names to the pages' labels through
 * LabelOfKey.
 */
#include "present/field_texts.h"

#include <string_view>

#include "link/commands.h"
#include "present/format.h"
#include "present/monitor_text.h"
#include "present/param_compare.h"

namespace kvn {
namespace {

struct WriteSubject {
  int code;
  const char* subject;  // for "... не записаны"
  const char* written;  // the status line's text after a good write
  bool plural;
};

// plural picks "записаны" or "записан" in WriteFailedText; a code missing here gives nullptr, an
// empty status text or an empty failure message.
constexpr WriteSubject kWriteSubjects[] = {
    {CMD_WriteSettings, "Параметры управления", "Параметры управления записаны", true},
    {CMD_WriteCalibrate, "Калибровочные константы", "Калибровочные константы записаны", true},
    {CMD_WriteRegulate, "Параметры регулирования", "Параметры регулирования записаны", true},
    {CMD_WriteSN, "Серийный номер", "Серийный номер записан", false},
    {CMD_WriteAddress, "Новый адрес", "Новый адрес записан", false},
};

// The plausibility check names a calibration end point by how it is made.
constexpr std::string_view kCheckedEndValue = ".startValue+valueSpan";
constexpr std::string_view kEndValue = ".endValue";

const WriteSubject* FindSubject(int code) {
  for (const WriteSubject& subject : kWriteSubjects) {
    if (subject.code == code) return &subject;
  }
  return nullptr;
}

}  // namespace

std::string FieldLabel(const std::string& field) {
  std::string key = field;
  // A name such as "x.startValue+valueSpan" is looked up as "x.endValue", so it takes the end
  // point's label.
  if (key.ends_with(kCheckedEndValue)) {
    key.replace(key.size() - kCheckedEndValue.size(), std::string::npos, kEndValue);
  }
  const std::string label = LabelOfKey(key);
  // An empty label means the pages do not show the field, and its check name is returned
  // unchanged.
  return label.empty() ? field : label;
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
  // A record carrying only the verdict and detail lets MonitorVerdictText word the reason as the
  // traffic monitor does.
  ExchangeRecord failure;
  failure.verdict = verdict;
  failure.detail = detail;
  return Sprintf("%s не %s: %s.\nПорт COM%d, адрес 0x%02X.\nИзменённые поля остаются отмеченными.",
                 subject->subject, subject->plural ? "записаны" : "записан",
                 MonitorVerdictText(failure).c_str(), portNumber, unsigned{address});
}

std::string NewAddressQuestion(std::uint8_t oldAddress, std::uint8_t newAddress) {
  // The new address comes first in the question, the old one second.
  return Sprintf("Записать новый адрес 0x%02X вместо 0x%02X?", unsigned{newAddress}, unsigned{oldAddress});
}

namespace {

std::string SerialNumberText(const VersionBlock& version) {
  // Zero-padded: year 5, month 3, number 12 give "05.03.012".
  return Sprintf("%02u.%02u.%03u", unsigned{version.snYear}, unsigned{version.snMonth},
                 unsigned{version.snNumber});
}

}  // namespace

std::string SerialNumberQuestion(const VersionBlock* read, const VersionBlock& typed) {
  // With no serial number read, the question says it has not been read.
  const std::string old = read != nullptr ? SerialNumberText(*read) : "(не прочитан)";
  return "Записать серийный номер " + SerialNumberText(typed) + " вместо " + old + "?";
}

}  // namespace kvn
