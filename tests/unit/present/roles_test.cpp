/*
 * Checks the tables that turn a controller role byte into texts and dialog items and back. A role
 * byte holds the level in bit 7 and the role code in the low seven bits. Input and output item
 * lookups ignore the level, while the analog and control mode lookups need the whole byte to
 * match.
 */
#include "present/roles.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

TEST(Roles, MainWindowLabelsAndPageNamesDifferOnlyWhereIntended) {
  struct Case {
    std::uint8_t roleByte;
    const char* label;
    const char* name;
  };
  for (const Case& c : {
           // Main window labels write the unassigned and undefined states in lower case, and page
           // names write them capitalised. Codes with no name, such as 0x20, 0x28 and 0x45, are
           // undefined, and both 0x00 and 0x80 are unassigned.
           Case{0x00, "не назначен", "Не назначен"},
           Case{0x80, "не назначен", "Не назначен"},
           Case{0x21, "Включить насос №1", "Включить насос №1"},
           Case{0xA3, "Автоматический режим ПЧ", "Автоматический режим ПЧ"},
           Case{0x25, "Частота ПЧ", "Частота ПЧ"},
           Case{0x27, "Авария ПЧ", "Авария ПЧ"},
           Case{0x20, "не определен", "Не определен"},
           Case{0x28, "не определен", "Не определен"},
           Case{0x45, "не определен", "Не определен"},
       }) {
    EXPECT_STREQ(InputRoleLabel(c.roleByte), c.label) << int{c.roleByte};
    EXPECT_STREQ(InputRoleName(c.roleByte), c.name) << int{c.roleByte};
  }
}

TEST(Roles, InputDialogItems) {
  const auto items = InputRoleItems();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0], "Не назначен");
  EXPECT_EQ(items[3], "Автоматический режим ПЧ*");
  EXPECT_EQ(items[4], "Ручной режим ПЧ*");
  EXPECT_EQ(items[5], "Частота ПЧ*");
  EXPECT_EQ(items[6], "Наличие сети 380V");
  for (int k = 1; k < 8; ++k) {
    // Item k maps to code 0x20 + k, so item 1 is 0x21 and item 7 is 0x27, and setting bit 7 does
    // not change the item found.
    EXPECT_EQ(InputRoleCodeOfItem(k), 0x21 + k - 1);
    EXPECT_EQ(InputRoleItem(static_cast<std::uint8_t>(0x80 | (0x21 + k - 1))), k);
  }
  // Item 0 and any index outside 1 to 7 give code 0.
  EXPECT_EQ(InputRoleCodeOfItem(0), 0);
  EXPECT_EQ(InputRoleCodeOfItem(8), 0);
  EXPECT_EQ(InputRoleCodeOfItem(-1), 0);
  EXPECT_EQ(InputRoleItem(0x45), 0);
}

TEST(Roles, OutputItemsFollowTheRoleCodeAndIgnoreTheLevel) {
  const auto items = OutputRoleItems();
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[1], "Пуск ПЧ*");
  EXPECT_EQ(items[2], "Включить контактор KM1*");
  EXPECT_EQ(items[6], "Индикатор Старт ПЧ");
  // Output items start at 0x30 as item 1, and 0xB5 with its level removed is 0x35, item 6. Code
  // 0x36 lies past the table and 0x21 is an input code, so both are item 0.
  EXPECT_EQ(OutputRoleItem(0x30), 1);
  EXPECT_EQ(OutputRoleItem(0xB5), 6);
  EXPECT_EQ(OutputRoleItem(0x36), 0);
  EXPECT_EQ(OutputRoleItem(0x21), 0);
  EXPECT_EQ(OutputRoleCodeOfItem(3), 0x32);
  EXPECT_EQ(OutputRoleCodeOfItem(0), 0);
  EXPECT_EQ(OutputRoleCodeOfItem(7), 0);
}

TEST(Roles, AnalogAndModeItemsNeedTheWholeByte) {
  EXPECT_EQ(AnalogRoleItems(), (std::vector<std::string>{"Не назначен", "Частота ПЧ*"}));
  EXPECT_EQ(AnalogRoleItem(0x25), 1);
  // 0xA5 gives item 0 although its low seven bits are 0x25, because the whole byte must match.
  EXPECT_EQ(AnalogRoleItem(0xA5), 0);
  EXPECT_EQ(AnalogRoleItem(0x21), 0);
  EXPECT_EQ(AnalogRoleCodeOfItem(1), 0x25);
  EXPECT_EQ(AnalogRoleCodeOfItem(0), 0);

  EXPECT_EQ(ControlModeItems(), (std::vector<std::string>{"Не назначен.", "Управление ПЧ"}));
  EXPECT_EQ(ControlModeItem(0x20), 1);
  EXPECT_EQ(ControlModeItem(0xA0), 0);
  EXPECT_EQ(ControlModeItem(0x00), 0);
  EXPECT_EQ(ControlModeCodeOfItem(1), 0x20);
  EXPECT_EQ(ControlModeCodeOfItem(2), 0);
}

TEST(Roles, RoleByteKeepsItsLevel) {
  // Masking off bit 7 leaves 0x33 from 0xB3.
  EXPECT_EQ(RoleCode(0xB3), 0x33);
  EXPECT_TRUE(NormalLevel(0x80));
  EXPECT_FALSE(NormalLevel(0x7F));
  // WithRoleCode keeps bit 7 of the old byte and puts the new code below it. So 0xB3 with code 0
  // gives 0x80, and 0x45, which lacks bit 7, gives a plain 0x30.
  EXPECT_EQ(WithRoleCode(0xB3, 0), 0x80);
  EXPECT_EQ(WithRoleCode(0x45, 0x30), 0x30);
  EXPECT_EQ(WithRoleCode(0x80, 0x21), 0xA1);
  EXPECT_EQ(WithNormalLevel(0x23, true), 0xA3);
  // WithNormalLevel sets or clears bit 7 alone: 0xC5 loses it and keeps bit 6, giving 0x45.
  EXPECT_EQ(WithNormalLevel(0xC5, false), 0x45);
  EXPECT_STREQ(LevelText(true), "1");
  EXPECT_STREQ(LevelText(false), "0");
}

TEST(Roles, OnlyOneInputMessageQuotesTheItem) {
  EXPECT_EQ(OnlyOneInputMessage("Частота ПЧ*"), "Может быть только один вход: \"Частота ПЧ*\".");
}

}  // namespace
}  // namespace kvn
