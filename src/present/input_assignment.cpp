/*
 * Builds the regulation page's input table and the assignment dialog's texts from a regulation
 * block's role bytes. Rows and InputRoleText both read a role through NormalLevel and
 * InputRoleName, so a row and its tooltip show the same level and name.
 */
#include "present/input_assignment.h"

#include "present/format.h"
#include "present/regulation_roles.h"
#include "present/roles.h"

namespace kvn {
namespace {

// Inputs 12 and 13 are the 220 V inputs.
constexpr int kFirst220VInput = 11;

constexpr ListColumn kColumns[] = {
    {"№", Align::Centre, [](int) { return 40; }},
    {"Норма", Align::Centre, [](int) { return 45; }},
    {"Назначение", Align::Left, [](int) { return 200; }},
    {"Тип", Align::Left, [](int) { return 40; }},
};

}  // namespace

std::span<const ListColumn> InputAssignmentColumns() { return kColumns; }

std::vector<ListRow> InputAssignmentRows(const RegulationBlock& regulation) {
  std::vector<ListRow> rows;
  rows.reserve(kDiscreteInputCount);
  for (int r = 0; r < kDiscreteInputCount; ++r) {
    const std::uint8_t role = regulation.inputRoles[r];
    // "%2d" pads to two places, so input 1 reads " 1" beside "13"; index 11 and above is input 12
    // and up, the only rows marked 220V.
    rows.push_back({{Sprintf("%2d", r + 1), LevelText(NormalLevel(role)), InputRoleName(role),
                     r >= kFirst220VInput ? "220V" : ""},
                    kNoImage});
  }
  return rows;
}

std::string InputRoleText(std::uint8_t role) {
  return std::string(LevelText(NormalLevel(role))) + ", " + InputRoleName(role);
}

std::string InputDialogCaption(int input) { return Sprintf("Дискретный вход №%d", input + 1); }

}  // namespace kvn
