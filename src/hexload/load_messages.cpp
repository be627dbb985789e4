#include "hexload/load_messages.h"

#include <cstdio>

namespace kvn {
namespace {

// Integers only, so the text does not depend on the locale.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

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
  return "";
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
  for (const AddressRange& range : ranges) count += range.last - range.first + 1;
  return count;
}

std::string RangesText(const std::vector<AddressRange>& ranges) {
  std::string text;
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

// One byte and many bytes are both "байт"; 2, 3 and 4 (but not 12..14) take "байта".
const char* RussianBytes(int count) {
  const int last = count % 10;
  const bool teen = count % 100 >= 12 && count % 100 <= 14;
  return last >= 2 && last <= 4 && !teen ? "байта" : "байт";
}

}  // namespace kvn
