/*
 * Builds the status list for a StatusBlock in five groups. It shows the controller status flags
 * bit by bit, the two analog outputs, the VFD fields and the reset flags bit by bit. Each bit
 * table pairs a flags byte with a row text, and BitImage gives an icon only to set bits whose
 * flags mark them. SameStatusRows compares the same fields that StatusRows reads.
 */
#include "present/status_rows.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "present/format.h"

namespace kvn {
namespace {

// Entry b describes bit b, counting from bit 0. BitImage tests each entry's flags byte against
// kBitMarked and kBitError.
constexpr std::array<BitInfo, 8> kStatusBits{{
    {0x11, "Сброс выходов"},
    {0x11, "Авария"},
    {0x01, "Pump_2.enable"},
    {0x01, "Pump_1.enable"},
    {0x01, "VFD.enable"},
    {0x01, "Ошибка ADC"},
    {0x11, "Ошибка FLASH"},
    {0x01, "Перезагрузка"},
}};

constexpr std::array<BitInfo, 8> kResetBits{{
    {0x01, "RST Pin Reset Flag."},
    {0x01, "Power-On Reset Flag."},
    {0x11, "Missing Clock Flag."},
    {0x11, "Watchdog Reset Flag."},
    {0x01, "Software Reset Flag."},
    {0x01, "Comparator Reset Flag"},
    {0x11, "Flash error"},
    {0x00, ""},
}};

// This is the same bit that row 7 of kStatusBits shows.
constexpr std::uint8_t kRestartBit = 0x80;

constexpr std::array<const char*, 18> kVfdStates{
    "VFD_PowerOn",          "VFD_CheckKM1",    "VFD_CheckPowerOn", "VFD_PowerOff",
    "VFD_CheckPowerOff",    "VFD_Start",       "VFD_CheckKM2KM3",  "VFD_CheckKM2KM3Max",
    "VFD_CheckStart",       "VFD_Stop",        "VFD_CheckStop",    "VFD_CheckEnable",
    "VFD_CheckEnablePumps", "VFD_StartPump_0", "VFD_StartPump_1",  "VFD_CheckPumps",
    "VFD_StopPump",         "VFD_Wait",
};

// The first column's width is the list width less 100, and the second is fixed at 75.
constexpr ListColumn kColumns[] = {
    {"№/Описание бита", Align::Left, [](int w) { return w - 100; }},
    {"значение", Align::Left, [](int) { return 75; }},
};

ListRow Heading(const char* text) { return {{text, ""}, kNoImage}; }

ListRow Value(const char* text, std::string value) { return {{text, std::move(value)}, kNoImage}; }

void AddBitRows(std::vector<ListRow>& rows, std::span<const BitInfo, 8> bits, std::uint8_t value) {
  for (int b = 0; b < 8; ++b) {
    // Bits are read from the least significant up, so a value of 0x05 shows 1 in rows 0 and 2.
    const bool set = (value >> b) & 1;
    rows.push_back({{Sprintf("%6d   %s", b, bits[b].text), Sprintf("%d", set ? 1 : 0)},
                    BitImage(bits[b].flags, set)});
  }
}

}  // namespace

std::span<const BitInfo, 8> StatusBits() { return kStatusBits; }
std::span<const BitInfo, 8> ResetBits() { return kResetBits; }

int BitImage(std::uint8_t flags, bool set) {
  // A clear bit or an unmarked bit gets no icon. A set, marked bit gets the error icon when
  // kBitError is also in its flags, and the info icon otherwise.
  if (!set || !(flags & kBitMarked)) return kNoImage;
  return (flags & kBitError) ? kErrorImage : kInfoImage;
}

const char* VfdStateName(std::uint8_t state) {
  // States are numbered from 1: state 1 names VFD_PowerOn and state 18 names VFD_Wait. State 0 and
  // anything above 18 give the unknown-command text.
  if (state == 0 || state > kVfdStates.size()) return "неизвесная команда";
  return kVfdStates[state - 1];
}

std::span<const ListColumn> StatusColumns() { return kColumns; }

std::vector<ListRow> StatusRows(const StatusBlock& status) {
  const VfdState vfd = status.VFD;
  std::vector<ListRow> rows;
  // Reserve only sets capacity. The rows pushed below number 1 + 8 + 3 + 10 + 9 = 31.
  rows.reserve(kStatusRowCount);
  rows.push_back(Heading("СТАТУС Контроллера:"));
  AddBitRows(rows, kStatusBits, status.statusFlags);
  rows.push_back(Heading("АНАЛОГОВЫЕ ВЫХОДЫ:"));
  rows.push_back(Value("      Выход №1", Sprintf("%d", status.analogOut[0])));
  rows.push_back(Value("      Выход №2", Sprintf("%d", status.analogOut[1])));
  rows.push_back(Heading("СТАТУС ПЧ:"));
  rows.push_back(Value("     VFD.remote:", Sprintf("%d", vfd.remote)));
  rows.push_back(Value("     VFD.anable:", Sprintf("0x%02X", vfd.anable)));
  rows.push_back(Value("     VFD.status:", Sprintf("0x%02X", vfd.status)));
  rows.push_back(Value("     VFD.error:", Sprintf("0x%02X", vfd.error)));
  rows.push_back(Value("     VFD.nPump:", Sprintf("%d", vfd.nPump)));
  // f is widened to double for %.2f, so 50 shows as "50.00".
  rows.push_back(Value("     VFD.f:", Sprintf("%.2f", static_cast<double>(vfd.f))));
  rows.push_back(Value("     VFD.CASE:", VfdStateName(vfd.CASE)));
  rows.push_back(Value("     VFD.CMD:", VfdStateName(vfd.CMD)));
  rows.push_back(Value("     VFD.timeout:", Sprintf("%d", vfd.timeout)));
  rows.push_back(Heading("RESET СТАТУС:"));
  AddBitRows(rows, kResetBits, status.resetFlags);
  return rows;
}

bool SameStatusRows(const StatusBlock& a, const StatusBlock& b) {
  // The analog outputs and VFD state are compared byte by byte, so +0.0 and -0.0 in VFD.f count as
  // a difference even though both display as "0.00".
  return a.resetFlags == b.resetFlags && a.statusFlags == b.statusFlags &&
         std::memcmp(a.analogOut, b.analogOut, sizeof a.analogOut) == 0 &&
         std::memcmp(&a.VFD, &b.VFD, sizeof a.VFD) == 0;
}

// True whenever bit 7 is set; for example, statusFlags 0x81 reports a restart.
bool RestartReported(const StatusBlock& status) { return status.statusFlags & kRestartBit; }

}  // namespace kvn
