// The window's texts of the commissioning report: its menu items, dialogs, progress and messages.
#pragma once

#include <string>
#include <string_view>

namespace kvn {

inline constexpr const char* kReportMenuText = "Отчёт...";
inline constexpr const char* kPrintMenuText = "Печать...";
inline constexpr const char* kReportNoteTitle = "Отчёт";
inline constexpr const char* kReportNoteLabel = "Объект, исполнитель (необязательно):";
inline constexpr const char* kReportCompareText = "Сравнить с файлом";
inline constexpr const char* kReportChooseReferenceText = "Обзор...";
inline constexpr const char* kReportSaveTitle = "Сохранить отчёт";
inline constexpr const char* kReportSaveFilter = "Документы PDF (*.pdf);;Все файлы (*)";
inline constexpr const char* kReportProgressText = "Чтение блоков контроллера для отчёта...";
inline constexpr const char* kReportCancelText = "Отмена";
inline constexpr const char* kReportNoLinkText =
    "Отчёт не составлен: COM порт не открыт, блоки контроллера не прочитать.";

// The header's note when the pages hold changes the controller does not have yet.
inline constexpr const char* kUnwrittenChangesNote =
    "На страницах есть изменения, не записанные в контроллер; в отчёте значения контроллера.";

// The path a report is written to: the chosen one, with ".pdf" added when its file name has no
// extension ("станция" → "станция.pdf"; "станция.v2/отчёт" → "станция.v2/отчёт.pdf").
std::string ReportFilePath(std::string_view path);

// After a report: "Отчёт сохранён: /home/.../станция.pdf" or "Отчёт напечатан", and, when blocks
// were missing, how many.
std::string ReportDoneText(const std::string& path, std::size_t notRead);

// The controller gave nothing at all: the report is not made; the reason in the monitor's words.
std::string ReportNoAnswerText(const std::string& reason);

// A PDF that could not be written: the file and the system's reason.
std::string ReportWriteFailedText(const std::string& path, const std::string& reason);

}  // namespace kvn
