// What the commissioning report says, built from the blocks the tool read and the link statistics
// of the session, with the pages' and views' own functions.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "link/blocks.h"
#include "link/link_statistics.h"
#include "present/param_compare.h"
#include "report/report.h"

namespace kvn {

inline constexpr const char* kReportTitle = "Отчёт о настройке контроллера KVN5412-27ds";

// The session's exchanges: in total and per command code.
struct ReportStatistics {
  LinkFigures total;
  std::map<int, LinkFigures> byCommand;
};

// A parameter file the controller's blocks are compared with: the name it is shown under and its
// contents.
struct ReportReference {
  std::string name;
  ParameterSet set;
};

// Everything the report is made of. A block left empty was not read; `whyNotRead` may give the
// reason of its last failed read ("Нет ответа").
struct ReportSources {
  std::string createdAt;  // ReportTimeText
  std::string port;       // "COM1 — /dev/ttyUSB0", "/dev/pts/3", "rtutcp://host:4001"
  int baudIndex = 1;      // 0 = 9600, otherwise 19200
  std::uint8_t address = 0x70;
  int pollInterval = 25;  // ticks of 10 ms
  std::string freeText;   // object, engineer: as typed, may span lines
  std::string remark;     // a note of the tool's own for the header, such as unwritten changes
  std::optional<VersionBlock> version;
  std::optional<SettingsBlock> settings;
  std::optional<RegulationBlock> regulation;
  std::optional<CalibrationBlock> calibration;
  std::optional<StatusBlock> status;
  std::map<BlockKind, std::string> whyNotRead;
  // None: the session's exchanges were not counted.
  std::optional<ReportStatistics> statistics;
  // None: no comparison; the report has no such section.
  std::optional<ReportReference> reference;
};

// "17.12.2026 09:50:15", local time.
std::string ReportTimeText(std::time_t when);

// The block as the report names it when it is missing: "Калибровка", "Состояние (статус)".
const char* ReportBlockName(BlockKind kind);

inline constexpr const char* kComparisonSection = "Сравнение с файлом";
inline constexpr const char* kComparisonControllerHead = "Контроллер";
inline constexpr const char* kComparisonReferenceHead = "Файл";

Report BuildReport(const ReportSources& sources);

}  // namespace kvn
