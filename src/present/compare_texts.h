// What the window's comparison of parameter sets says: its dialog's texts, which rows it checks
// at first, the question before it writes the chosen fields and what it reports afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "link/blocks.h"
#include "present/param_compare.h"

namespace kvn {

inline constexpr const char* kCompareTitle = "Сравнение параметров";
inline constexpr const char* kControllerName = "Контроллер";
inline constexpr const char* kWriteChosenButton = "Записать выбранное";
inline constexpr const char* kSaveTableButton = "Сохранить как текст...";
inline constexpr const char* kCloseButton = "Закрыть";
inline constexpr const char* kChooseColumn = "Записать";
inline constexpr const char* kReadingBlocksText = "Чтение параметров из контроллера...";
inline constexpr const char* kWritingChosenText = "Запись выбранных полей в контроллер...";
inline constexpr const char* kCancelButton = "Отмена";
inline constexpr const char* kSecondFileTitle = "Второй файл для сравнения";
inline constexpr const char* kNothingChosenText = "Не выбрано ни одного поля: ничего не записано.";
inline constexpr const char* kNothingToWriteText =
    "Контроллер уже содержит выбранные значения: ничего не записано.";

// A row is offered for writing when its field lives in a block of the controller; it starts
// checked unless it belongs to one controller (calibration constants).
bool Writable(const FieldDifference& field);
bool CheckedAtFirst(const FieldDifference& field);

// The write code of a parameter block: CMD_WriteSettings ...; its read: CMD_ReadSettings ...
int WriteCodeOf(BlockKind block);
int ReadCodeOf(BlockKind block);

// Asked before the chosen fields go to the controller: how many, into which blocks, and that it
// cannot be undone.
std::string WriteChosenQuestion(std::size_t fields, const std::vector<BlockKind>& blocks);

// After the read-back: the controller holds exactly what was built, or the fields it holds
// otherwise, "label: written → read".
std::string WriteVerifiedText(std::size_t fields);
std::string ReadBackDiffersText(const FieldDifferences& differences);
// A write that failed on the way: which blocks went through before it, which one failed.
std::string WriteStoppedText(const std::vector<BlockKind>& written, BlockKind failed);

}  // namespace kvn
