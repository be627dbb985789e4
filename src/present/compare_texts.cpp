/*
 * Produces the texts of the parameter comparison and maps each parameter block to its read and
 * write command codes. Every text that names blocks goes through the block's write code to
 * WrittenSubject, joined with commas. Writable and CheckedAtFirst decide each row's check box from
 * the field's home and its unitSpecific flag.
 */
#include "present/compare_texts.h"

#include "link/commands.h"
#include "present/field_texts.h"

namespace kvn {
namespace {

// "Параметры управления, Параметры регулирования"
std::string SubjectList(const std::vector<BlockKind>& blocks) {
  // The comma goes before every block but the first, and an empty list gives an empty string.
  std::string text;
  for (const BlockKind block : blocks) {
    if (!text.empty()) text += ", ";
    text += WrittenSubject(WriteCodeOf(block));
  }
  return text;
}

}  // namespace

// Any home other than Connection counts as writable.
bool Writable(const FieldDifference& field) { return field.home != FieldHome::Connection; }

bool CheckedAtFirst(const FieldDifference& field) { return Writable(field) && !field.unitSpecific; }

int WriteCodeOf(BlockKind block) {
  switch (block) {
    case BlockKind::Settings: return CMD_WriteSettings;
    case BlockKind::Calibration: return CMD_WriteCalibrate;
    case BlockKind::Regulation: return CMD_WriteRegulate;
    // Status and Version have no write command and fall through to 0.
    case BlockKind::Status:
    case BlockKind::Version: break;
  }
  return 0;
}

int ReadCodeOf(BlockKind block) {
  switch (block) {
    case BlockKind::Settings: return CMD_ReadSettings;
    case BlockKind::Calibration: return CMD_ReadCalibrate;
    case BlockKind::Regulation: return CMD_ReadRegulate;
    case BlockKind::Status: return CMD_ReadStatus;
    case BlockKind::Version: return CMD_ReadVersion;
  }
  // Reached only for a value outside the enum's named members.
  return 0;
}

std::string WriteChosenQuestion(std::size_t fields, const std::vector<BlockKind>& blocks) {
  return "Записать в контроллер выбранные поля (" + std::to_string(fields) + ")?\nБудут записаны: " +
         SubjectList(blocks) +
         "; остальные поля этих блоков останутся такими, как в контроллере.\nЗапись нельзя отменить.";
}

std::string WriteVerifiedText(std::size_t fields) {
  return "Записано и прочитано обратно: контроллер содержит выбранные значения (полей: " +
         std::to_string(fields) + ").";
}

std::string ReadBackDiffersText(const FieldDifferences& differences) {
  std::string text = "Записано, но прочитанное из контроллера отличается от записанного:";
  for (const FieldDifference& field : differences) {
    // Each differing field gets its own line, the first value before the arrow and the second
    // after it, each with its unit.
    text += "\n" + field.label + ": " + ValueWithUnit(field.first, field.unit) + " → " +
            ValueWithUnit(field.second, field.unit);
  }
  return text;
}

std::string WriteStoppedText(const std::vector<BlockKind>& written, BlockKind failed) {
  // The failed block is named first, then either that nothing was written or which blocks were.
  std::string text = std::string(WrittenSubject(WriteCodeOf(failed))) + ": запись не удалась.";
  text += written.empty() ? "\nНичего не записано." : "\nЗаписаны: " + SubjectList(written) + ".";
  return text;
}

}  // namespace kvn
