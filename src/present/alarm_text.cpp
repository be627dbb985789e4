/*
 * Turns the controller's status block into the alarm line. Bit 0x02 of statusFlags decides whether
 * an alarm is active, and only then is alarmCode looked up in a fixed table of codes and texts,
 * with a fallback text for codes the table lacks. The same bit also picks the white-on-red
 * colours.
 */
#include "present/alarm_text.h"

#include <cstdint>

namespace kvn {
namespace {

constexpr std::uint8_t kAlarmBit = 0x02;

// Codes by group: 0x10 memory check, 0x20 + channel for a sensor, 0x40 + output for a faulty
// output, 0x48 + output for a short circuit.
struct Alarm {
  std::uint8_t code;
  const char* text;
};

constexpr Alarm kAlarms[] = {
    {0x10, "Ошибка FLASH памяти (CRC контрольная сумма)."},
    {0x20, "Ошибка датчика канал №1."},
    {0x21, "Ошибка датчика канал №2."},
    {0x22, "Ошибка датчика канал №3."},
    {0x23, "Ошибка датчика канал №4."},
    {0x24, "Ошибка датчика канал №5."},
    {0x25, "Ошибка датчика канал №6."},
    {0x40, "Неисправность выхода №1."},
    {0x41, "Неисправность выхода №2."},
    {0x42, "Неисправность выхода №3."},
    {0x43, "Неисправность выхода №4."},
    {0x44, "Неисправность выхода №5."},
    {0x45, "Неисправность выхода №6."},
    {0x48, "Короткое на выходе №1."},
    {0x49, "Короткое на выходе №2."},
    {0x4A, "Короткое на выходе №3."},
    {0x4B, "Короткое на выходе №4."},
    {0x4C, "Короткое на выходе №5."},
    {0x4D, "Короткое на выходе №6."},
};

}  // namespace

// The masked byte converts to bool, so flags 0x03 give true and 0x01 give false.
bool AlarmActive(const StatusBlock& status) { return status.statusFlags & kAlarmBit; }

const char* AlarmText(const StatusBlock& status) {
  // Without the bit, alarmCode is not looked at, so a code left over from an earlier alarm still
  // shows the no-error text.
  if (!AlarmActive(status)) return "Ошибок нет.";
  // The search is linear and takes the first match. A code between the groups, such as 0x46, finds
  // no entry and falls through to the unknown text.
  for (const Alarm& alarm : kAlarms) {
    if (alarm.code == status.alarmCode) return alarm.text;
  }
  return "Неизвестная ошибка";
}

std::optional<LabelColours> AlarmLineColours(const StatusBlock& status) {
  if (!AlarmActive(status)) return std::nullopt;
  return kAlertColours;
}

}  // namespace kvn
