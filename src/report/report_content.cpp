/*
 * Turns what the session read from the controller into a Report. BuildReport fills the header and
 * the identity line, then adds one section per block in a fixed order: settings, regulation,
 * calibration and live state. After those come the exchange statistics and, when a reference file
 * is given, a comparison with it. A section whose block is missing becomes a single empty group
 * carrying the reason, and the block is also listed in notRead. Cell texts come from the page
 * formatters and are wrapped in cells that mark numbers for JSON.
 */
#include "report/report_content.h"

#include <cstring>
#include <span>

#include "app/build_info.h"
#include "link/commands.h"
#include "present/alarm_text.h"
#include "present/calibration_fields.h"
#include "present/channel_rows.h"
#include "present/edit_fields.h"
#include "present/field_texts.h"
#include "present/format.h"
#include "present/input_assignment.h"
#include "present/input_rows.h"
#include "present/monitor_text.h"
#include "present/outputs.h"
#include "present/page_titles.h"
#include "present/port_choice.h"
#include "present/regulation_fields.h"
#include "present/regulation_roles.h"
#include "present/roles.h"
#include "present/settings_fields.h"
#include "present/status_rows.h"
#include "present/version_text.h"
#include "report/report_cells.h"

namespace kvn {
namespace {

constexpr const char* kLiveSection = "Состояние контроллера";
constexpr const char* kParameterHead = "Параметр";
constexpr const char* kValueHead = "Значение";
constexpr const char* kUnitHead = "Ед.";
constexpr const char* kNumberHead = "№";
constexpr const char* kNotReadNote = "Не прочитано из контроллера";

const char* YesNo(bool on) { return on ? "да" : "нет"; }

ReportRow Row(std::initializer_list<ReportCell> cells) { return ReportRow{cells}; }

// A labelled value with its unit. The label's colon, which stands before a field on the page, is
// left out in a table cell.
ReportRow Field(std::string label, ReportCell value, std::string unit = {}) {
  if (label.ends_with(':')) label.pop_back();
  return Row({TextCell(std::move(label)), std::move(value), TextCell(std::move(unit))});
}

ReportGroup FieldGroup(const char* section, const char* title) {
  // With three columns, RightAlignedColumns leaves these label/value tables left-aligned.
  return ReportGroup{section, title, {kParameterHead, kValueHead, kUnitHead}, {}, {}};
}

// A list of the window as a table: its column heads and its rows, the cells without the padding
// the list aligns them with.
ReportGroup ListGroup(const char* section, const char* title, std::span<const ListColumn> columns,
                      const std::vector<ListRow>& rows) {
  ReportGroup group{section, title, {}, {}, {}};
  for (const ListColumn& column : columns) group.columns.emplace_back(column.head);
  for (const ListRow& row : rows) {
    ReportRow reportRow;
    // The first cell names the row ("7" of a reset bit without a description is no value).
    for (const std::string& cell : row.cells) {
      ReportCell shown = ShownCell(cell);
      // Only the first cell loses its number flag; the other cells keep what ShownCell decided.
      if (reportRow.cells.empty()) shown.number = false;
      reportRow.cells.push_back(std::move(shown));
    }
    group.rows.push_back(std::move(reportRow));
  }
  return group;
}

// The states of the six outputs in a row, "0 1 X 0 0 0", as the page's buttons show them.
std::string StatesText(const std::array<int, kSettingsOutputs>& states) {
  std::string text;
  for (int state : states) text += (text.empty() ? "" : " ") + std::string(StateButtonText(state));
  return text;
}

std::string ReasonOf(const ReportSources& sources, BlockKind kind) {
  const auto reason = sources.whyNotRead.find(kind);
  // A missing or empty reason gives the bare note; otherwise the reason follows it after a colon.
  return reason == sources.whyNotRead.end() || reason->second.empty() ? std::string(kNotReadNote)
                                                                      : kNotReadNote + (": " + reason->second);
}

void AddSettings(Report& report, const SettingsBlock& block, std::uint8_t address, int pollInterval,
                 const std::optional<VersionBlock>& version) {
  // The view supplies the values and texts the settings page shows, so the report repeats the page
  // rather than reading the raw block.
  const SettingsView view = ViewOfSettings(block);
  const char* section = kSettingsPageTitle;

  ReportGroup states = FieldGroup(section, kOutputStatesGroup);
  // The initializer names exactly six start states; if kSettingsOutputs were larger, the remaining
  // entries would be value-initialized to 0.
  states.rows.push_back(Field(kAtStartGroup + std::string(" выходы 1-6"), TextCell(StatesText(
      {view.startStates[0], view.startStates[1], view.startStates[2], view.startStates[3],
       view.startStates[4], view.startStates[5]}))));
  states.rows.push_back(Field(kOnLinkLossGroup + std::string(" выходы 1-6"), TextCell(StatesText(
      {view.lossStates[0], view.lossStates[1], view.lossStates[2], view.lossStates[3],
       view.lossStates[4], view.lossStates[5]}))));
  states.rows.push_back(Field(kLossCheckLabel, TextCell(YesNo(view.lossCheck))));
  // The loss time is the view's text; NumberCell keeps it as a text cell when it is not a plain
  // number.
  states.rows.push_back(Field(kLossTimeLabel, NumberCell(view.lossTime), "сек"));
  report.groups.push_back(std::move(states));

  // With four columns, the norm column right-aligns when every norm is a plain number, while the
  // yes/no columns stay left.
  ReportGroup monitoring{section, kOutputMonitoringGroup, {"Выход", kShortCheckHead, kOpenCheckHead, kNormHead}, {}, {}};
  for (int k = 0; k < kSettingsOutputs; ++k) {
    monitoring.rows.push_back(Row({NumberCell(std::to_string(k + 1)), TextCell(YesNo(view.shortChecks[k])),
                                   TextCell(YesNo(view.openChecks[k])), NumberCell(view.norms[k])}));
  }
  report.groups.push_back(std::move(monitoring));

  ReportGroup dacs = FieldGroup(section, kDacGroup);
  for (int dac = 0; dac < 2; ++dac) {
    dacs.rows.push_back(Field(kAtStartGroup + (" " + std::string(kDacValueLabels[dac])), NumberCell(view.dacStarts[dac])));
  }
  report.groups.push_back(std::move(dacs));

  ReportGroup identity = FieldGroup(section, kAddressGroup);
  identity.rows.push_back(Field(kDeviceAddressLabel, TextCell(AddressText(address, true)), "HEX"));
  // Without a version block, the serial cell is an empty text.
  identity.rows.push_back(Field(kSerialNumberLabel, TextCell(version ? SerialNumberText(*version) : "")));
  identity.rows.push_back(Field(kPollIntervalLabel, NumberCell(std::to_string(pollInterval)), kPollIntervalUnit));
  report.groups.push_back(std::move(identity));
}

// The regulation page's edit fields from `first` to before `last`, with their units.
void AddEdits(ReportGroup& group, const RegulationBlock& block, std::size_t first, std::size_t last) {
  const auto edits = RegulationEdits();
  for (std::size_t k = first; k < last; ++k) {
    const RegulationEdit& edit = edits[k];
    // The unit is chosen by the edit's rule: Гц for frequencies, seconds for clamped words, none
    // otherwise.
    const char* unit = edit.rule == EditRule::Frequency ? "Гц" : edit.rule == EditRule::ClampWord ? "сек" : "";
    group.rows.push_back(Field(edit.label, NumberCell(RegulationEditText(block, edit)), unit));
  }
}

void AddRegulation(Report& report, const RegulationBlock& block) {
  const char* section = kRegulationPageTitle;

  ReportGroup mode = FieldGroup(section, kControlModeGroup);
  // ControlModeItem maps the raw mode byte to an item index; at() throws std::out_of_range if that
  // index is past the list.
  mode.rows.push_back(Field(kControlModeLabel, TextCell(ControlModeItems().at(ControlModeItem(block.controlMode)))));
  report.groups.push_back(std::move(mode));

  ReportGroup analog{section, kAnalogInputsGroup, {kNumberHead, kAnalogRoleHead}, {}, {}};
  const std::vector<std::string> analogItems = AnalogRoleItems();
  for (int i = 0; i < kAnalogChannelCount; ++i) {
    analog.rows.push_back(Row({NumberCell(std::to_string(i + 1)),
                               TextCell(analogItems.at(AnalogRoleItem(block.analogRoles[i])))}));
  }
  report.groups.push_back(std::move(analog));

  ReportGroup outputs{section, kDiscreteOutputsGroup, {kNumberHead, kNormHead, kOutputRoleHead}, {}, {}};
  const std::vector<std::string> outputItems = OutputRoleItems();
  for (int i = 0; i < kOutputCount; ++i) {
    const std::uint8_t role = block.outputRoles[i];
    // The normal level and the role text both derive from the same role byte.
    outputs.rows.push_back(Row({NumberCell(std::to_string(i + 1)), NumberCell(LevelText(NormalLevel(role))),
                                TextCell(outputItems.at(OutputRoleItem(role)))}));
  }
  report.groups.push_back(std::move(outputs));

  // The first six edits are the contactor checks, the other five the drive's times and frequencies.
  ReportGroup contactors = FieldGroup(section, kContactorGroup);
  AddEdits(contactors, block, 0, 6);
  report.groups.push_back(std::move(contactors));
  ReportGroup drive = FieldGroup(section, kDriveGroup);
  // kRegulationEditCount ends the range, so the drive group takes every edit from index 6 onward.
  AddEdits(drive, block, 6, kRegulationEditCount);
  report.groups.push_back(std::move(drive));

  // Reuses the regulation page's input-assignment list; ListGroup trims its padding.
  report.groups.push_back(
      ListGroup(section, kDiscreteInputsGroup, InputAssignmentColumns(), InputAssignmentRows(block)));
}

void AddCalibration(Report& report, const CalibrationBlock& block) {
  const char* section = kCalibrationPageTitle;
  const CalibrationView view = ViewOfCalibration(block);
  const std::string value = std::string(", ") + kPhysicalValueHead;
  // Seven columns: the value columns can right-align, while codes and fault limits are text cells
  // and keep their columns left.
  ReportGroup channels{section,
                       kCalibrationGroup,
                       {kNumberHead, "Начальная точка (4 mA)" + value, kAdcCodeHead,
                        "Конечная точка (20 mA)" + value, kAdcCodeHead, "MIN (неисправн.), HEX",
                        "MAX (неисправн.), HEX"},
                       {},
                       {}};
  for (int r = 0; r < kCalibrationChannels; ++r) {
    const ChannelView& channel = view.channels[r];
    channels.rows.push_back(Row({NumberCell(std::to_string(r + 1)), NumberCell(channel.startValue),
                                 TextCell(channel.startCode), NumberCell(channel.endValue), TextCell(channel.endCode),
                                 TextCell(channel.faultMin), TextCell(channel.faultMax)}));
  }
  report.groups.push_back(std::move(channels));

  ReportGroup quartz = FieldGroup(section, kQuartzGroup);
  // A single row, labelled with the group's own name, with the value in Hz.
  quartz.rows.push_back(Field(kQuartzGroup, NumberCell(view.quartz), "Гц"));
  report.groups.push_back(std::move(quartz));
}

void AddLiveState(Report& report, const ReportSources& sources) {
  // Called only when sources.status is set, which BuildReport checks first.
  const StatusBlock& status = *sources.status;
  // Unread regulation or calibration blocks are replaced by default blocks so the lists can still
  // be built; the notes below mark what that leaves unknown.
  const RegulationBlock regulation = sources.regulation.value_or(RegulationBlock{});
  const CalibrationBlock calibration = sources.calibration.value_or(CalibrationBlock{});

  ReportGroup alarm = FieldGroup(kLiveSection, "Авария и выходы");
  alarm.rows.push_back(Field("АВАРИЯ:", TextCell(AlarmText(status))));
  std::string outputs;
  for (const OutputIndicator& indicator : OutputIndicators(status)) {
    outputs += (outputs.empty() ? "" : " ") + std::string(indicator.text);
  }
  alarm.rows.push_back(Field(kOutputValuesGroup, TextCell(outputs)));
  report.groups.push_back(std::move(alarm));

  report.groups.push_back(ListGroup(kLiveSection, "Статус", StatusColumns(), StatusRows(status)));

  ReportGroup channels = ListGroup(kLiveSection, "Измерительные каналы и выходы", ChannelColumns(),
                                   ChannelRows(status, regulation, calibration, ListFill::Refresh));
  if (!sources.calibration) {
    // Without the calibration there is no current to compute: the column stays empty.
    for (ReportRow& row : channels.rows) row.cells.back() = TextCell("");
    channels.note = "mA не рассчитаны: калибровка не прочитана";
  }
  // When both blocks are missing, the two notes are joined with "; ".
  if (!sources.regulation) channels.note += (channels.note.empty() ? "" : "; ") + std::string("назначения каналов не прочитаны");
  report.groups.push_back(std::move(channels));

  ReportGroup inputs = ListGroup(kLiveSection, "Входы", InputColumns(), InputRows(status, regulation, ListFill::Refresh));
  if (!sources.regulation) inputs.note = "назначения входов не прочитаны";
  report.groups.push_back(std::move(inputs));
}

void AddStatistics(Report& report, const std::optional<ReportStatistics>& statistics) {
  ReportGroup group{kStatisticsTitle, "Обмен за сеанс", {}, {}, {}};
  for (const char* title : StatisticsColumnTitles()) group.columns.emplace_back(title);
  // With no statistics, the group keeps its column heads but has no rows.
  if (!statistics) {
    group.note = "Обмен этого сеанса не подсчитывался";
    report.groups.push_back(std::move(group));
    return;
  }
  const auto addRow = [&group](const std::string& name, const LinkFigures& figures) {
    ReportRow row;
    for (const std::string& text : StatisticsRowTexts(name, figures)) {
      // The first text names the row; the rest go through NumberCell, so plain counts can
      // right-align when the table has more than three columns.
      row.cells.push_back(row.cells.empty() ? TextCell(text) : NumberCell(text));
    }
    group.rows.push_back(std::move(row));
  };
  // One row per command, in byCommand's iteration order, then the total last.
  for (const auto& [code, figures] : statistics->byCommand) addRow(ExchangeCommandText(code), figures);
  addRow(kStatisticsTotalText, statistics->total);
  report.groups.push_back(std::move(group));
}

// The controller's blocks against the reference file, as the comparison shows them: the block
// fields only, since the file's connection fields are the tool's, not the controller's. A block
// not read is not compared (the file's own stands in for it) and the note says so.
void AddComparison(Report& report, const ReportSources& sources) {
  const ReportReference& reference = *sources.reference;
  // A copy of the reference: blocks read from the controller overwrite their part, and unread
  // blocks stay equal to the reference, so they yield no differences.
  ParameterSet controller = reference.set;
  std::string notCompared;
  // A generic lambda, so one body serves each optional block type and its matching member of the
  // set.
  const auto take = [&notCompared](const auto& block, auto& into, BlockKind kind) {
    if (block) {
      into = *block;
    } else {
      notCompared += (notCompared.empty() ? "" : ", ") + std::string(ReportBlockName(kind));
    }
  };
  take(sources.settings, controller.settings, BlockKind::Settings);
  take(sources.regulation, controller.regulation, BlockKind::Regulation);
  take(sources.calibration, controller.calibration, BlockKind::Calibration);

  ReportGroup group{kComparisonSection, reference.name,
                    DifferenceColumns(kComparisonControllerHead, kComparisonReferenceHead), {}, {}};
  bool anyUnitSpecific = false;
  for (const FieldDifference& field : CompareParameterSets(controller, reference.set)) {
    // Connection fields are skipped before the flag is updated, so they count neither as rows nor
    // toward the unit-specific remark.
    if (field.home == FieldHome::Connection) continue;
    anyUnitSpecific = anyUnitSpecific || field.unitSpecific;
    ReportRow row;
    for (std::string& cell : DifferenceCells(field)) row.cells.push_back(TextCell(std::move(cell)));
    group.rows.push_back(std::move(row));
  }
  // The note starts with the difference count or the no-difference text, then appends the
  // unit-specific remark and the blocks not compared, each after "; ".
  group.note = group.rows.empty() ? kNoDifferencesText : DifferenceCountText(group.rows.size());
  if (anyUnitSpecific) group.note += std::string("; ") + kUnitSpecificNote;
  if (!notCompared.empty()) group.note += "; не сравнивались (не прочитаны): " + notCompared;
  report.groups.push_back(std::move(group));
}

// "Калибровочные константы: Нет ответа" in the list of blocks not read.
void NoteNotRead(Report& report, const ReportSources& sources, BlockKind kind) {
  const auto reason = sources.whyNotRead.find(kind);
  // Unlike ReasonOf, the bare reason follows the block's name, or "не прочитан" when none is
  // recorded.
  report.notRead.push_back(std::string(ReportBlockName(kind)) + ": " +
                           (reason == sources.whyNotRead.end() || reason->second.empty() ? std::string("не прочитан")
                                                                                         : reason->second));
}

// A section whose block is missing: one group that says so.
void AddMissing(Report& report, const char* section, const ReportSources& sources, BlockKind kind) {
  NoteNotRead(report, sources, kind);
  // The group has no columns and no rows; its title is the block's name and its note is the
  // reason.
  report.groups.push_back(ReportGroup{section, ReportBlockName(kind), {}, {}, ReasonOf(sources, kind)});
}

}  // namespace

std::string ReportTimeText(std::time_t when) {
  // localtime's result is copied at once. tm_mon counts from 0 and tm_year from 1900, hence the
  // additions; e.g. tm_mon 0 prints "01".
  const std::tm local = *std::localtime(&when);
  return Sprintf("%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                 local.tm_hour, local.tm_min, local.tm_sec);
}

const char* ReportBlockName(BlockKind kind) {
  switch (kind) {
    case BlockKind::Status: return "Состояние (статус)";
    case BlockKind::Settings: return "Параметры управления (Выходы/Адрес)";
    case BlockKind::Calibration: return "Калибровочные константы";
    case BlockKind::Regulation: return "Параметры регулирования";
    case BlockKind::Version: return "Версия и серийный номер";
  }
  // Reached only for a value outside the enumerators, since every enumerator returns inside the
  // switch.
  return "";
}

Report BuildReport(const ReportSources& sources) {
  Report report;
  report.title = kReportTitle;
  const std::string firmware = sources.version ? FirmwareVersionText(*sources.version) : "не прочитана";
  const std::string serial = sources.version ? SerialNumberText(*sources.version) : "не прочитан";
  // Two upper-case hex digits; e.g. address 26 gives "0x1A".
  const std::string address = Sprintf("0x%02X", unsigned{sources.address});
  report.header = {
      {"Дата и время", sources.createdAt},
      {"Программа", "kvn5412ds " + std::string(kToolVersion)},
      {"Порт", sources.port},
      {kBaudRateLabel, kBaudTexts[SelectedBaudRow(sources.baudIndex)]},
      {"Адрес контроллера", address},
      {"Версия ПО", firmware},
      {"Серийный №", serial},
  };
  // The free text and the remark enter the header only when they are non-empty.
  if (!sources.freeText.empty()) report.header.push_back({"Объект, исполнитель", sources.freeText});
  if (!sources.remark.empty()) report.header.push_back({"Примечание", sources.remark});
  // Uses the same firmware and serial texts as the header, including the not-read words.
  report.identity = "KVN5412-27ds, ПО " + firmware + ", серийный № " + serial + ", адрес " + address;

  // A missing version gets no section of its own: it is only listed in notRead, and the settings
  // group shows an empty serial.
  if (!sources.version) NoteNotRead(report, sources, BlockKind::Version);
  if (sources.settings) {
    AddSettings(report, *sources.settings, sources.address, sources.pollInterval, sources.version);
  } else {
    AddMissing(report, kSettingsPageTitle, sources, BlockKind::Settings);
  }
  if (sources.regulation) {
    AddRegulation(report, *sources.regulation);
  } else {
    AddMissing(report, kRegulationPageTitle, sources, BlockKind::Regulation);
  }
  if (sources.calibration) {
    AddCalibration(report, *sources.calibration);
  } else {
    AddMissing(report, kCalibrationPageTitle, sources, BlockKind::Calibration);
  }
  if (sources.status) {
    // Gets all the sources because its lists also use the regulation and calibration blocks when
    // those were read.
    AddLiveState(report, sources);
  } else {
    AddMissing(report, kLiveSection, sources, BlockKind::Status);
  }
  // Statistics always get a group, with a note when nothing was counted.
  AddStatistics(report, sources.statistics);
  // The comparison is added only when a reference file is given.
  if (sources.reference) AddComparison(report, sources);
  return report;
}

}  // namespace kvn
