/*
 * Builds the load's user-facing texts: HEX rejection reasons, the left-out address runs, the
 * question before a load, progress lines and the stop message. Every number goes through the local
 * Format helper, so only integers and strings enter the text. Files and pages are shown as FLASH
 * addresses derived from the flash geometry constants.
 */
#include "hexload/load_messages.h"

#include <cstdio>

#include "hexload/flash_geometry.h"
#include "link/commands.h"
#include "link/exchange_record.h"
#include "present/monitor_text.h"
#include "present/version_text.h"

namespace kvn {
namespace {

// Integers only, so the text does not depend on the locale.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Longer results are cut at 319 characters by snprintf rather than overrunning the buffer.
  char text[320];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Each format takes the line number as its first %d and the result's value as its second
// conversion. CannotOpen and NoEndRecord use neither, and snprintf ignores the extra arguments
// HexRejectionText always passes.
const char* ReasonFormat(HexFault fault) {
  switch (fault) {
    case HexFault::None: return "";
    case HexFault::CannotOpen: return "Файл не удалось открыть.";
    case HexFault::NoEndRecord: return "Файл кончается без записи конца файла :00000001FF.";
    case HexFault::LineTooLong: return "Строка %d: слишком длинная для записи HEX.";
    case HexFault::NoColon: return "Строка %d: запись должна начинаться с ':'.";
    case HexFault::BadDigits: return "Строка %d: запись неполна или содержит не шестнадцатеричные символы.";
    case HexFault::BadChecksum: return "Строка %d: неверная контрольная сумма.";
    case HexFault::PastImageEnd: return "Строка %d: данные выходят за адрес 0xFFFF.";
    case HexFault::BadEndRecord: return "Строка %d: запись конца файла должна быть :00000001FF.";
    case HexFault::BadAddressRecord: return "Строка %d: неверная запись адреса.";
    case HexFault::NonZeroBase:
      return "Строка %d: расширенный адрес 0x%04X не поддерживается, загружаются только адреса 0x0000–0xFFFF.";
    case HexFault::UnsupportedType: return "Строка %d: тип записи %02X не поддерживается.";
  }
  // Reached only for a value outside the listed faults; the reason line then stays empty.
  return "";
}

const char* PhaseWord(FlashPhase phase) { return phase == FlashPhase::Writing ? "запись" : "чтение"; }

// The classic first line of the load page's messages.
const char* StopHeadline(const FlashStop& stop) {
  switch (stop.cause) {
    case FlashStopCause::Cancelled: return "Загрузка остановлена.";
    case FlashStopCause::Mismatch: return "Ошибка при чтении FLASH!";
    case FlashStopCause::LinkFailure:
    case FlashStopCause::LinkGone: break;
  }
  // A link failure or a lost link gets its headline from the phase it hit.
  return stop.phase == FlashPhase::Writing ? "Ошибка при загрузке файла!" : "Ошибка при чтении FLASH!";
}

std::string StopReason(const FlashStop& stop) {
  switch (stop.cause) {
    case FlashStopCause::LinkFailure: {
      const char* name = CommandName(stop.code);
      return "Причина: " + VerdictReasonText(VerdictFor(stop.fault), stop.detail) +
             Format(" (%s, попыток: %d).", name != nullptr ? name : "?", stop.tries);
    }
    case FlashStopCause::Mismatch:
      return Format("Причина: блок %d, прочитанный из FLASH, отличается от файла.", stop.block);
    case FlashStopCause::LinkGone: return "Причина: связь с контроллером остановлена.";
    case FlashStopCause::Cancelled: break;
  }
  // A cancel has no reason line: FlashStopText drops an empty reason.
  return {};
}

std::string RangeText(const AddressRange& range) {
  if (range.first == range.last) return Format("0x%04X", range.first);
  return Format("0x%04X–0x%04X", range.first, range.last);
}

}  // namespace

std::string HexRejectionText(const HexReadResult& result) {
  const std::string reason = Format(ReasonFormat(result.fault), result.line, result.value);
  return std::string(kHexRejectedText) + "\n" + reason;
}

// Bits are visited in ascending address order, so a run grows only while the next set bit follows
// its last one. With bits 0xF000..0xF5FF and 0xFE00 set and loadableEnd 0x7400 the result is
// {0xF000, 0xF5FF}, {0xFE00, 0xFE00}.
std::vector<AddressRange> IgnoredRanges(const HexCoverage& written, int loadableEnd) {
  std::vector<AddressRange> ranges;
  const int end = static_cast<int>(written.size());
  for (int address = loadableEnd; address < end; ++address) {
    if (!written[address]) continue;
    if (!ranges.empty() && ranges.back().last == address - 1) {
      ranges.back().last = address;
    } else {
      ranges.push_back({address, address});
    }
  }
  return ranges;
}

int ByteCount(const std::vector<AddressRange>& ranges) {
  int count = 0;
  // Both ends are included, hence the +1: {0xF000, 0xF5FF} counts 1536 bytes.
  for (const AddressRange& range : ranges) count += range.last - range.first + 1;
  return count;
}

std::string RangesText(const std::vector<AddressRange>& ranges) {
  std::string text;
  // Only the first kShownRanges runs are named; the count from ByteCount still covers all of them.
  for (std::size_t i = 0; i < ranges.size() && i < kShownRanges; ++i) {
    if (i > 0) text += ", ";
    text += RangeText(ranges[i]);
  }
  if (ranges.size() > kShownRanges) text += ", …";
  return text;
}

std::string IgnoredDataText(const std::vector<AddressRange>& ranges, int loadableEnd) {
  const int count = ByteCount(ranges);
  return Format("%d %s по адресам ", count, RussianBytes(count)) + RangesText(ranges) +
         Format(" не загружаются: загружаются только адреса 0x0000–0x%04X.", loadableEnd - 1);
}

std::string NothingToLoadText(const std::vector<AddressRange>& ignored) {
  const std::string nothing = "Нет данных для загрузки!";
  return ignored.empty() ? nothing : nothing + "\n" + IgnoredDataText(ignored, kFlashLoadableEnd);
}

std::string LoadQuestionText(const LoadQuestion& question) {
  // Passed as unsigned so that it matches what %02X reads.
  std::string text = Format("Загрузить программу в контроллер 0x%02X?\n", unsigned{question.address});
  text += "Файл: " + question.path;
  // A negative size, per LoadQuestion an unknown one, leaves the size out.
  if (question.fileSize >= 0) text += Format(" (%lld %s)", question.fileSize, RussianBytes(question.fileSize));
  text += Format(".\nСтраниц для записи: %d из %d.\n", question.pages, kFlashPages);
  if (!question.ignored.empty()) text += IgnoredDataText(question.ignored, kFlashLoadableEnd) + "\n";
  text += question.version ? "Версия программы контроллера: " + FirmwareVersionText(*question.version) + "."
                           : std::string("Версия программы контроллера не прочитана.");
  return text;
}

std::string VersionAfterLoadText(const std::optional<VersionBlock>& before, const VersionBlock& after) {
  std::string text = "Версия программы: ";
  if (before) text += FirmwareVersionText(*before) + " → ";
  return text + FirmwareVersionText(after);
}

std::string FlashStepText(const FlashStep& step) {
  std::string text = Format("Страница %d из %d", step.ordinal, step.pages);
  if (step.retries > 0) text += Format(", повторов: %d", step.retries);
  return text;
}

std::string FlashStopText(const FlashStop& stop) {
  // The page's FLASH address: kFlashBase plus kFlashPageSize per page.
  const int address = kFlashBase + kFlashPageSize * stop.page;
  std::string text = StopHeadline(stop);
  text += Format("\nЭтап: %s, страница %d (FLASH 0x%04X)", PhaseWord(stop.phase), stop.page, address);
  if (stop.phase == FlashPhase::Reading) {
    // In the reading phase the block's address within the page is added, kFlashBlockSize per
    // block.
    text += Format(", блок %d (0x%04X)", stop.block, address + kFlashBlockSize * stop.block);
  }
  text += ".";
  const std::string reason = StopReason(stop);
  if (!reason.empty()) text += "\n" + reason;
  text += "\n";
  text += kChecksumKeptText;
  text += "\nЗагрузку можно продолжить с этой страницы.";
  return text;
}

std::string ResumePageText(int page) {
  return Format("Со страницы %d (FLASH 0x%04X)", page, kFlashBase + kFlashPageSize * page);
}

// One byte and many bytes are both "байт"; 2, 3 and 4 (but not 12..14) take "байта".
const char* RussianBytes(long long count) {
  // The last digit picks the form, except 12..14: 1534 ends in 4 and takes "байта"; 112 is a teen
  // and 1536 ends in 6, so both take "байт".
  const int last = count % 10;
  const bool teen = count % 100 >= 12 && count % 100 <= 14;
  return last >= 2 && last <= 4 && !teen ? "байта" : "байт";
}

}  // namespace kvn
