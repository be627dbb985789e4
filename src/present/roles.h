// The role code space of the regulation block: texts of the roles of discrete inputs, outputs and
// analog channels, the items of the role combo boxes, and the mapping between item and code.
// A role byte of an input or output holds the "Норма" level in bit 7 and the role code below it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvn {

std::uint8_t RoleCode(std::uint8_t roleByte);
bool NormalLevel(std::uint8_t roleByte);
// The byte with its role code replaced and its level kept.
std::uint8_t WithRoleCode(std::uint8_t roleByte, std::uint8_t code);
// The byte with its level replaced and its role code kept.
std::uint8_t WithNormalLevel(std::uint8_t roleByte, bool level);
// What a "Норма" toggle shows: "0" or "1".
const char* LevelText(bool level);

// Role of a discrete input as the main window names it: "не назначен", ..., "не определен".
const char* InputRoleLabel(std::uint8_t roleByte);
// The same role as the regulation page's list names it: "Не назначен", ..., "Не определен".
const char* InputRoleName(std::uint8_t roleByte);

// Discrete input dialog: eight items, item k >= 1 stands for code 0x21 + k - 1.
std::vector<std::string> InputRoleItems();
int InputRoleItem(std::uint8_t roleByte);    // 0 for "not assigned" and undefined codes
std::uint8_t InputRoleCodeOfItem(int item);  // 0 for item 0 and items out of range

// Output role combo box: seven items, item k >= 1 stands for code 0x30 + k - 1.
std::vector<std::string> OutputRoleItems();
int OutputRoleItem(std::uint8_t roleByte);  // by role code; unknown codes give item 0
std::uint8_t OutputRoleCodeOfItem(int item);

// Analog role combo box: "Не назначен", "Частота ПЧ*". Only a whole byte of 0x25 selects item 1.
std::vector<std::string> AnalogRoleItems();
int AnalogRoleItem(std::uint8_t roleByte);
std::uint8_t AnalogRoleCodeOfItem(int item);

// Control mode combo box: "Не назначен.", "Управление ПЧ" (0x20, the controller drives the VFD).
std::vector<std::string> ControlModeItems();
int ControlModeItem(std::uint8_t controlMode);
std::uint8_t ControlModeCodeOfItem(int item);

// Refusal of a role that another input already holds, naming the chosen item's text.
std::string OnlyOneInputMessage(const std::string& itemText);

}  // namespace kvn
