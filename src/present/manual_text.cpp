/*
 * Builds help's messages for a manual that is not found, one searched path per line, and for one
 * the desktop cannot open.
 */
#include "present/manual_text.h"

namespace kvn {

std::string ManualMissingText(const std::vector<std::string>& searched) {
  std::string text = "Руководство по эксплуатации не найдено. Оно ищется здесь:";
  for (const std::string& path : searched) text += "\n" + path;
  return text;
}

std::string ManualNotOpenedText(const std::string& path) {
  return "Не удалось открыть руководство по эксплуатации:\n" + path +
         "\nУстановите программу для просмотра PDF.";
}

}  // namespace kvn
