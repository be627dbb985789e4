/*
 * Composes the report's file path and the status texts shown after a report is made or fails.
 */
#include "report/report_texts.h"

namespace kvn {

std::string ReportFilePath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A dot at position 0 marks a hidden name, not an extension: ".отчёт" becomes ".отчёт.pdf".
  if (dot != std::string_view::npos && dot > 0) return std::string(path);
  return std::string(path) + ".pdf";
}

std::string ReportDoneText(const std::string& path, std::size_t notRead) {
  // An empty path means the report went to the printer.
  std::string text = path.empty() ? std::string("Отчёт отправлен на печать") : "Отчёт сохранён: " + path;
  if (notRead > 0) text += " (не прочитано блоков: " + std::to_string(notRead) + ")";
  return text;
}

std::string ReportNoAnswerText(const std::string& reason) {
  return "Отчёт не составлен: контроллер не отвечает (" + reason + ").";
}

std::string ReportWriteFailedText(const std::string& path, const std::string& reason) {
  return "Не удалось сохранить отчёт:\n" + path + "\n" + reason;
}

}  // namespace kvn
