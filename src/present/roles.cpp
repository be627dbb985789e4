/*
 * Holds tables that pair each role code with its texts and combo item, where a table index is the
 * combo item number, and converts between role bytes, codes and items. Input and output role bytes
 * pack a level flag in bit 7 and the code below it, and their lookups mask the byte first. Analog
 * roles and control modes are matched on the whole byte. Lookups fall back to item 0 or code 0,
 * and input texts fall back to the "не определен" pair.
 */
#include "present/roles.h"

#include <span>

namespace kvn {
namespace {

// Texts of the input roles: the main window's label, the regulation page's list text and the
// dialog item, where an asterisk marks a required role. Entry k is dialog item k.
struct InputRole {
  std::uint8_t code;
  const char* label;
  const char* name;
  const char* item;
};

// Entry k must stay dialog item k. The codes rise by one from 0x21 at entry 1, matching the
// header's 0x21 + k - 1.
constexpr InputRole kInputRoles[] = {
    {0x00, "не назначен", "Не назначен", "Не назначен"},
    {0x21, "Включить насос №1", "Включить насос №1", "Включить насос №1"},
    {0x22, "Включить насос №2", "Включить насос №2", "Включить насос №2"},
    {0x23, "Автоматический режим ПЧ", "Автоматический режим ПЧ", "Автоматический режим ПЧ*"},
    {0x24, "Ручной режим ПЧ", "Ручной режим ПЧ", "Ручной режим ПЧ*"},
    {0x25, "Частота ПЧ", "Частота ПЧ", "Частота ПЧ*"},
    {0x26, "Наличие сети 380V", "Наличие сети 380V", "Наличие сети 380V"},
    {0x27, "Авария ПЧ", "Авария ПЧ", "Авария ПЧ"},
};
// Shown for an input byte whose code has no entry in kInputRoles, for example code 0x28.
constexpr const char* kUndefinedLabel = "не определен";
constexpr const char* kUndefinedName = "Не определен";

// Combo box items of the other roles; entry k is item k.
struct RoleItem {
  std::uint8_t code;
  const char* item;
};

constexpr RoleItem kOutputRoles[] = {
    {0x00, "Не назначен"},
    {0x30, "Пуск ПЧ*"},
    {0x31, "Включить контактор KM1*"},
    {0x32, "Включить контактор KM2"},
    {0x33, "Включить контактор KM3"},
    {0x34, "Старт/Стоп ПЧ*"},
    {0x35, "Индикатор Старт ПЧ"},
};

constexpr RoleItem kAnalogRoles[] = {
    {0x00, "Не назначен"},
    {0x25, "Частота ПЧ*"},
};

constexpr RoleItem kControlModes[] = {
    {0x00, "Не назначен."},
    {0x20, "Управление ПЧ"},
};

// A byte of 0xA2 holds code 0x22 with level 1.
constexpr std::uint8_t kLevelBit = 0x80;
constexpr std::uint8_t kCodeBits = 0x7F;

// Item 0 is "not assigned" in every list, so an unknown code selects it.
template <typename Entry>
int ItemOf(std::span<const Entry> entries, std::uint8_t code) {
  // The loop starts at 1 because entry 0 is the fallback, so code 0 and any unmatched code both
  // end at return 0.
  for (std::size_t k = 1; k < entries.size(); ++k) {
    if (entries[k].code == code) return static_cast<int>(k);
  }
  return 0;
}

template <typename Entry>
std::uint8_t CodeOf(std::span<const Entry> entries, int item) {
  // Negative or too large items give code 0, which is the not-assigned code of every list.
  if (item < 0 || static_cast<std::size_t>(item) >= entries.size()) return 0;
  return entries[static_cast<std::size_t>(item)].code;
}

template <typename Entry>
std::vector<std::string> ItemsOf(std::span<const Entry> entries) {
  std::vector<std::string> items;
  for (const Entry& e : entries) items.emplace_back(e.item);
  return items;
}

const InputRole* FindInputRole(std::uint8_t roleByte) {
  for (const InputRole& role : kInputRoles) {
    // Compares with the masked code, so a set level bit never hides the role.
    if (role.code == RoleCode(roleByte)) return &role;
  }
  return nullptr;
}

}  // namespace

std::uint8_t RoleCode(std::uint8_t roleByte) { return roleByte & kCodeBits; }

bool NormalLevel(std::uint8_t roleByte) { return roleByte & kLevelBit; }

std::uint8_t WithRoleCode(std::uint8_t roleByte, std::uint8_t code) {
  // RoleCode also masks the new code, so a code with bit 7 set cannot change the level. For
  // example, byte 0x80 with code 0x31 gives 0xB1.
  return static_cast<std::uint8_t>((roleByte & kLevelBit) | RoleCode(code));
}

std::uint8_t WithNormalLevel(std::uint8_t roleByte, bool level) {
  // For example, byte 0xB1 with level false gives 0x31, and with level true stays 0xB1.
  return static_cast<std::uint8_t>(RoleCode(roleByte) | (level ? kLevelBit : 0));
}

const char* LevelText(bool level) { return level ? "1" : "0"; }

const char* InputRoleLabel(std::uint8_t roleByte) {
  const InputRole* role = FindInputRole(roleByte);
  return role ? role->label : kUndefinedLabel;
}

const char* InputRoleName(std::uint8_t roleByte) {
  const InputRole* role = FindInputRole(roleByte);
  return role ? role->name : kUndefinedName;
}

std::vector<std::string> InputRoleItems() { return ItemsOf<InputRole>(kInputRoles); }

int InputRoleItem(std::uint8_t roleByte) {
  return ItemOf<InputRole>(kInputRoles, RoleCode(roleByte));
}

std::uint8_t InputRoleCodeOfItem(int item) { return CodeOf<InputRole>(kInputRoles, item); }

std::vector<std::string> OutputRoleItems() { return ItemsOf<RoleItem>(kOutputRoles); }

int OutputRoleItem(std::uint8_t roleByte) {
  return ItemOf<RoleItem>(kOutputRoles, RoleCode(roleByte));
}

std::uint8_t OutputRoleCodeOfItem(int item) { return CodeOf<RoleItem>(kOutputRoles, item); }

std::vector<std::string> AnalogRoleItems() { return ItemsOf<RoleItem>(kAnalogRoles); }

// Unlike the input and output lookups, this passes the byte to ItemOf without RoleCode.
int AnalogRoleItem(std::uint8_t roleByte) { return ItemOf<RoleItem>(kAnalogRoles, roleByte); }

std::uint8_t AnalogRoleCodeOfItem(int item) { return CodeOf<RoleItem>(kAnalogRoles, item); }

std::vector<std::string> ControlModeItems() { return ItemsOf<RoleItem>(kControlModes); }

// Also matched on the whole byte, so only exactly 0x20 selects item 1.
int ControlModeItem(std::uint8_t controlMode) {
  return ItemOf<RoleItem>(kControlModes, controlMode);
}

std::uint8_t ControlModeCodeOfItem(int item) { return CodeOf<RoleItem>(kControlModes, item); }

std::string OnlyOneInputMessage(const std::string& itemText) {
  return "Может быть только один вход: \"" + itemText + "\".";
}

}  // namespace kvn
