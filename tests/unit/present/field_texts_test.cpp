/*
 * Checks the messages around writes. WriteFailedText names the subject by command, gives the
 * reason, the port as COMn and the address in hex, and is empty for a command that is not a write.
 * WrittenText behaves the same way. The questions show the new value beside the old one.
 */
#include "present/field_texts.h"

#include <gtest/gtest.h>

#include "link/commands.h"

namespace kvn {
namespace {

TEST(FieldTexts, FailedWriteNamesWhatTheReasonThePortAndTheAddress) {
  EXPECT_EQ(WriteFailedText(CMD_WriteRegulate, ExchangeVerdict::NoAnswer, 0, 3, 0x70),
            "Параметры регулирования не записаны: Нет ответа.\nПорт COM3, адрес 0x70.\n"
            "Изменённые поля остаются отмеченными.");
  // The reason in the traffic monitor's words.
  EXPECT_NE(WriteFailedText(CMD_WriteSettings, ExchangeVerdict::Exception, 2, 1, 0x21)
                .find("Исключение 2 ("),
            std::string::npos);
  EXPECT_NE(WriteFailedText(CMD_WriteSN, ExchangeVerdict::WrongAddress, 0x22, 1, 0x21)
                .find("Серийный номер не записан: Ответ с чужого адреса 0x22."),
            std::string::npos);
  EXPECT_EQ(WriteFailedText(CMD_ReadStatus, ExchangeVerdict::Crc, 0, 1, 0x70), "");
}

TEST(FieldTexts, GoodWritesAndQuestionsNameTheirSubject) {
  EXPECT_EQ(WrittenText(CMD_WriteRegulate), "Параметры регулирования записаны");
  EXPECT_EQ(WrittenText(CMD_WriteCalibrate), "Калибровочные константы записаны");
  EXPECT_EQ(WrittenText(CMD_ReadRegulate), "");
  EXPECT_EQ(NewAddressQuestion(0x70, 0x21), "Записать новый адрес 0x21 вместо 0x70?");
  VersionBlock read{};
  read.snYear = 24;
  read.snMonth = 3;
  read.snNumber = 117;
  VersionBlock typed = read;
  typed.snNumber = 5;
  // The serial shows as yy.mm.nnn with zero padding (5 becomes 005); a null read block shows "(не
  // прочитан)".
  EXPECT_EQ(SerialNumberQuestion(&read, typed), "Записать серийный номер 24.03.005 вместо 24.03.117?");
  EXPECT_EQ(SerialNumberQuestion(nullptr, typed),
            "Записать серийный номер 24.03.005 вместо (не прочитан)?");
}

}  // namespace
}  // namespace kvn
