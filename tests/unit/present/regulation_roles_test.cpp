/*
 * Checks the regulation page's role choices. Output role commits replace the role code but keep
 * the level bit. The frequency role may belong to one analog channel only, and each input role to
 * one input only. The input assignment table's rows, columns and dialog caption are checked too.
 */
#include "present/regulation_roles.h"

#include <gtest/gtest.h>

#include <array>

#include "present/input_assignment.h"
#include "present/roles.h"

namespace kvn {
namespace {

// The refusal AnalogRoleRefusal returns when a second analog channel asks for the frequency item.
constexpr const char* kOnlyOneFrequency = "Может быть только один вход: \"Частота ПЧ*\".";

TEST(RegulationRoles, OutputRoleChangesKeepTheLevel) {
  RegulationBlock block{};
  block.outputRoles[2] = 0xC5;  // level 1, a code no item stands for: shown as "Не назначен"
  EXPECT_EQ(OutputRoleItem(block.outputRoles[2]), 0);
  // Item 0 writes code 0 under the kept bit 7, so 0xC5 becomes 0x80 and bit 6 is dropped.
  CommitOutputRole(block, 2, 0);
  EXPECT_EQ(block.outputRoles[2], 0x80);
  CommitOutputRole(block, 2, 5);
  // Item 5 is code 0x34 and the kept level bit makes 0xB4; clearing the level next leaves 0x34.
  EXPECT_EQ(block.outputRoles[2], 0xB4);
  SetOutputLevel(block, 2, false);
  EXPECT_EQ(block.outputRoles[2], 0x34);
  CommitOutputRole(block, 3, 5);  // outputs may share a role
  EXPECT_EQ(block.outputRoles[3], 0x34);
}

TEST(RegulationRoles, FrequencyBelongsToOneAnalogChannel) {
  std::array<int, kAnalogChannelCount> selections{0, 1, 0, 0, 0, 0};
  // Channel 1 already holds item 1, so channel 3 is refused it, while choosing item 0 is always
  // allowed.
  EXPECT_EQ(AnalogRoleRefusal(selections, 3, 1), kOnlyOneFrequency);
  EXPECT_EQ(AnalogRoleRefusal(selections, 1, 1), std::nullopt);  // the channel that holds it
  EXPECT_EQ(AnalogRoleRefusal(selections, 3, 0), std::nullopt);
  selections[1] = 0;
  EXPECT_EQ(AnalogRoleRefusal(selections, 3, 1), std::nullopt);

  RegulationBlock block{};
  block.analogRoles[4] = 0xA5;  // not exactly 0x25: "Не назначен", and 0 on its next commit
  EXPECT_EQ(AnalogRoleItem(block.analogRoles[4]), 0);
  // Unlike an output commit, an analog commit writes the whole byte, so committing the shown item
  // 0 leaves 0 with no high bit.
  CommitAnalogRole(block, 4, AnalogRoleItem(block.analogRoles[4]));
  EXPECT_EQ(block.analogRoles[4], 0);
  CommitAnalogRole(block, 4, 1);
  EXPECT_EQ(block.analogRoles[4], 0x25);
}

TEST(RegulationRoles, AnInputRoleBelongsToOneInput) {
  RegulationBlock block{};
  block.inputRoles[4] = 0xA3;  // input 5: automatic mode, level 1
  block.inputRoles[2] = 0x21;  // input 3: pump 1
  // Role codes are compared without the level, so input 5 holding 0x23 blocks input 3 from item 3,
  // and the refusal quotes the item's starred name.
  EXPECT_EQ(InputRoleRefusal(block, 2, 1, 3),
            "Может быть только один вход: \"Автоматический режим ПЧ*\".");
  EXPECT_EQ(InputRoleRefusal(block, 4, 3, 3), std::nullopt);  // its own role again
  EXPECT_EQ(InputRoleRefusal(block, 4, 0, 3), std::nullopt);  // not compared with itself
  EXPECT_EQ(InputRoleRefusal(block, 2, 1, 0), std::nullopt);  // "Не назначен" is never refused
  EXPECT_EQ(InputRoleRefusal(block, 2, 1, 4), std::nullopt);
  block.inputRoles[7] = 0x00;
  block.inputRoles[8] = 0x00;  // several unassigned inputs are no conflict
  EXPECT_EQ(InputRoleRefusal(block, 7, 3, 0), std::nullopt);
}

TEST(InputAssignment, RowsShowLevelRoleAndTheTwo220VInputs) {
  RegulationBlock block{};
  block.inputRoles[0] = 0xA1;
  block.inputRoles[5] = 0x45;
  block.inputRoles[12] = 0x25;
  // Bit 7 gives the level column, so 0xA1 shows 1 while 0x45 and 0x25 show 0. A code with no name,
  // such as 0x45, shows as Не определен, and 0 shows as Не назначен. Only indexes 11 and 12,
  // inputs 12 and 13, carry the 220V type.
  const auto rows = InputAssignmentRows(block);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{" 1", "1", "Включить насос №1", ""}));
  EXPECT_EQ(rows[5].cells, (std::vector<std::string>{" 6", "0", "Не определен", ""}));
  EXPECT_EQ(rows[9].cells, (std::vector<std::string>{"10", "0", "Не назначен", ""}));
  EXPECT_EQ(rows[12].cells, (std::vector<std::string>{"13", "0", "Частота ПЧ", "220V"}));
  for (int r = 0; r < 13; ++r) {
    EXPECT_EQ(rows[r].cells[3], r >= 11 ? "220V" : "") << r;
    EXPECT_EQ(rows[r].image, kNoImage);
  }
  const auto columns = InputAssignmentColumns();
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_STREQ(columns[3].head, "Тип");
  // Column widths are functions of the list width: the role column gets 200 of 500.
  EXPECT_EQ(columns[2].width(500), 200);
  EXPECT_EQ(InputDialogCaption(12), "Дискретный вход №13");
}

}  // namespace
}  // namespace kvn
