// The messages of the load: why a HEX file was rejected, and which of its bytes a load leaves out.
// The load page shows them in its message boxes; kvnctl flash passes them on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hexload/hex_reader.h"
#include "link/blocks.h"
#include "link/frames.h"

namespace kvn {

inline constexpr const char* kHexRejectedText = "Формат выбранного файла неподходит для загрузки!";

// The classic sentence, and on a second line the line number and the reason.
std::string HexRejectionText(const HexReadResult& result);

// A run of image addresses, both ends included.
struct AddressRange {
  int first;
  int last;
};

// The runs of bytes the file set at or above loadableEnd, which the load never sends.
std::vector<AddressRange> IgnoredRanges(const HexCoverage& written, int loadableEnd);

int ByteCount(const std::vector<AddressRange>& ranges);

// "0xF000–0xF5FF, 0xFE00"; more than kShownRanges runs end in ", …".
inline constexpr std::size_t kShownRanges = 4;
std::string RangesText(const std::vector<AddressRange>& ranges);

// "1536 байт по адресам 0xF000–0xF5FF не загружаются: загружаются только адреса 0x0000–0x73FF."
std::string IgnoredDataText(const std::vector<AddressRange>& ranges, int loadableEnd);

// "Нет данных для загрузки!", with the bytes left out on a second line when there are any.
std::string NothingToLoadText(const std::vector<AddressRange>& ignored);

// "байт" or "байта", as a Russian count takes it.
const char* RussianBytes(long long count);

// What the question before a load names.
struct LoadQuestion {
  std::string path;
  long long fileSize = 0;  // bytes of the file; -1 when unknown
  int pages = 0;           // pages with data, the ones written
  std::vector<AddressRange> ignored;
  std::uint8_t address = 0;
  std::optional<VersionBlock> version;  // none when not read yet
};
std::string LoadQuestionText(const LoadQuestion& question);

// "Версия программы: 1.03 → 1.04"; only the new one when the old was not read.
std::string VersionAfterLoadText(const std::optional<VersionBlock>& before, const VersionBlock& after);

enum class FlashPhase : std::uint8_t { Writing, Reading };

// Where a transfer stands, for its progress line.
struct FlashStep {
  FlashPhase phase = FlashPhase::Writing;
  int page = 0;     // image page, 0..57
  int ordinal = 0;  // 1.. among the pages with data
  int pages = 0;    // pages with data
  int retries = 0;  // commands placed again so far
};
// "Страница 3 из 12, повторов: 2"
std::string FlashStepText(const FlashStep& step);

// How a transfer ended before the checksum erase went out.
enum class FlashStopCause : std::uint8_t {
  LinkFailure,  // a command's answer failed, retries included
  Mismatch,     // a block read back differs from the image
  Cancelled,    // the user stopped it
  LinkGone,     // the engine stopped: no result came
};
struct FlashStop {
  FlashStopCause cause = FlashStopCause::LinkFailure;
  FlashPhase phase = FlashPhase::Writing;
  int page = 0;   // image page the transfer goes on from
  int block = 0;  // block of that page (reading), or blocks sent (writing)
  int code = 0;   // the failed command (LinkFailure)
  AnswerFault fault = AnswerFault::None;
  std::uint8_t detail = 0;
  int tries = 0;  // times the failed command went out
};
// The message after a failure or a cancel: what happened, the phase and page, the reason in the
// traffic monitor's words, what the controller holds, and that the load can go on from the page.
std::string FlashStopText(const FlashStop& stop);
// The state of the controller after a stop before the checksum erase.
inline constexpr const char* kChecksumKeptText = "Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу.";
// "Со страницы 12 (FLASH 0x9000)": where a resume starts.
std::string ResumePageText(int page);

}  // namespace kvn
