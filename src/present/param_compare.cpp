/*
 * Compares two parameter sets field by field as the parameter pages show them, and builds a set
 * that takes chosen fields from another. One table, built once in page order, describes each
 * compared field: its key, page, group and label, and either a byte range with a mask inside one
 * block or a connection member, plus a function that renders its page text. Compare walks the
 * table and tests raw bytes, or the end points of calibration channels as start plus span. When
 * two differing values render alike, it appends the exact value to both. WithChosenFields copies
 * the masked bytes of chosen keys, then rebuilds each calibration channel's starts and spans from
 * the chosen points; ChangedBlocks names the blocks that then differ.
 */
#include "present/param_compare.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "present/calibration_fields.h"
#include "present/edit_fields.h"
#include "present/field_texts.h"
#include "present/format.h"
#include "present/input_assignment.h"
#include "present/outputs.h"
#include "present/port_choice.h"
#include "present/regulation_fields.h"
#include "present/regulation_roles.h"
#include "present/roles.h"
#include "present/settings_fields.h"

namespace kvn {
namespace {

// How a field takes its value from another set: its bytes under the mask, or, for the calibration
// points, against the other point of its channel.
enum class Pairing : std::uint8_t { None, ValueStart, ValueEnd, CodeStart, CodeEnd };

// Declared ahead because ShownText takes a FieldEntry while FieldEntry holds a ShownText.
struct FieldEntry;

// One set with the page views of its blocks, made when a field first needs them: a view shows
// every field of its page, and a comparison shows many fields of one set.
class SetView {
 public:
  // Holds only a reference, so the set must outlive the view; in Compare both live for the call.
  explicit SetView(const ParameterSet& set) : set(set) {}
  // The first call converts the block into its page view, and later calls return that same view,
  // so all settings fields of one comparison share one conversion.
  const SettingsView& settings() {
    if (!settings_) settings_ = ViewOfSettings(set.settings);
    return *settings_;
  }
  // Built lazily and cached like settings(); the regulation and connection texts read the set
  // directly and need no view.
  const CalibrationView& calibration() {
    if (!calibration_) calibration_ = ViewOfCalibration(set.calibration);
    return *calibration_;
  }
  const ParameterSet& set;

 private:
  std::optional<SettingsView> settings_;
  std::optional<CalibrationView> calibration_;
};

using ShownText = std::string (*)(SetView& view, const FieldEntry& entry);

// One row of the field table. The key is prefixed by its block ("settings.", "regulation.",
// "calibration.") or is bare for a connection member. Those bare keys are what ConnectionValue and
// TakeConnection test.
struct FieldEntry {
  std::string key;
  const char* page;
  std::string group;
  std::string label;
  const char* unit;
  // For FieldHome::Connection the bytes are unused: offset, size and mask are 0 and the key
  // selects the member.
  FieldHome home;
  // A byte offset within the block, narrowed from size_t by the add helpers.
  std::uint8_t offset;
  std::uint8_t size;
  // Applied to every byte of the range alike: mask Bit(k) with size 2 tests bit k of lossDefined
  // and of the byte after it.
  std::uint8_t mask;
  Pairing pairing;
  int index;  // the output, input, channel or edit the field belongs to
  ShownText shown;
};

// kLevelBit and kCodeBits split one output role byte between two entries, so its level and its
// role compare and copy apart.
constexpr std::uint8_t kWhole = 0xFF;
constexpr std::uint8_t kLevelBit = 0x80;
constexpr std::uint8_t kCodeBits = 0x7F;
// The bits of an output byte that the settings page does not show: outputs 7 and 8.
constexpr std::uint8_t kUnshownOutputBits = 0xC0;

// The mask of bit k alone: Bit(5) is 0x20.
std::uint8_t Bit(int k) { return static_cast<std::uint8_t>(1U << k); }

// Numbers from 1 for people: label "X" with index 0 gives "X1".
std::string Numbered(const char* label, int index) { return label + std::to_string(index + 1); }
// Numbers from 0 for keys: Indexed("norm", 2) gives "norm[2]".
std::string Indexed(const std::string& name, int index) {
  return name + "[" + std::to_string(index) + "]";
}

// A group as its frame captions it, without the colon the frame puts after it.
std::string Group(const char* caption) {
  // Only one trailing colon goes. An empty caption, as the unshown bytes have, stays empty.
  std::string group = caption;
  if (!group.empty() && group.back() == ':') group.pop_back();
  return group;
}

// Points at the first byte of the block the field lives in. Connection fields have no block and
// get null, so each caller tests for Connection before indexing.
const std::uint8_t* BytesOf(const ParameterSet& set, FieldHome home) {
  switch (home) {
    case FieldHome::Settings: return reinterpret_cast<const std::uint8_t*>(&set.settings);
    case FieldHome::Calibration: return reinterpret_cast<const std::uint8_t*>(&set.calibration);
    case FieldHome::Regulation: return reinterpret_cast<const std::uint8_t*>(&set.regulation);
    case FieldHome::Connection: break;
  }
  return nullptr;
}

// Safe to cast back: the set passed in is not const.
std::uint8_t* BytesOf(ParameterSet& set, FieldHome home) {
  return const_cast<std::uint8_t*>(BytesOf(static_cast<const ParameterSet&>(set), home));
}

// --- the texts the pages show ---

std::string ShowStartOutput(SetView& view, const FieldEntry& entry) {
  // Each Show function returns the text its page shows for the field; entry.index picks the
  // output, channel or edit.
  return StateButtonText(view.settings().startStates[entry.index]);
}
std::string ShowLossOutput(SetView& view, const FieldEntry& entry) {
  return StateButtonText(view.settings().lossStates[entry.index]);
}
std::string ShowLossCheck(SetView& view, const FieldEntry&) {
  return view.settings().lossCheck ? "1" : "0";
}
std::string ShowLossTime(SetView& view, const FieldEntry&) {
  return view.settings().lossTime;
}
std::string ShowShortCheck(SetView& view, const FieldEntry& entry) {
  return view.settings().shortChecks[entry.index] ? "1" : "0";
}
std::string ShowOpenCheck(SetView& view, const FieldEntry& entry) {
  return view.settings().openChecks[entry.index] ? "1" : "0";
}
std::string ShowNorm(SetView& view, const FieldEntry& entry) {
  return view.settings().norms[entry.index];
}
std::string ShowDacStart(SetView& view, const FieldEntry& entry) {
  return view.settings().dacStarts[entry.index];
}
// The masked byte in hex: a byte 0xC3 under mask 0xC0 shows "0xC0".
std::string ShowUnshownByte(SetView& view, const FieldEntry& entry) {
  return Sprintf("0x%02X", unsigned(BytesOf(view.set, entry.home)[entry.offset] & entry.mask));
}

// The mode goes through its combo item index to the item's text, as the combo box shows it.
std::string ShowControlMode(SetView& view, const FieldEntry&) {
  return ControlModeItems()[ControlModeItem(view.set.regulation.controlMode)];
}
std::string ShowInputRole(SetView& view, const FieldEntry& entry) {
  return InputRoleText(view.set.regulation.inputRoles[entry.index]);
}
std::string ShowAnalogRole(SetView& view, const FieldEntry& entry) {
  return AnalogRoleItems()[AnalogRoleItem(view.set.regulation.analogRoles[entry.index])];
}
// Only the normal level from the role byte's level bit; ShowOutputRole shows the role from the
// same byte.
std::string ShowOutputLevel(SetView& view, const FieldEntry& entry) {
  return LevelText(NormalLevel(view.set.regulation.outputRoles[entry.index]));
}
std::string ShowOutputRole(SetView& view, const FieldEntry& entry) {
  return OutputRoleItems()[OutputRoleItem(view.set.regulation.outputRoles[entry.index])];
}
// entry.index is the edit's position in RegulationEdits(), as AddRegulationFields set it.
std::string ShowRegulationEdit(SetView& view, const FieldEntry& entry) {
  return RegulationEditText(view.set.regulation, RegulationEdits()[entry.index]);
}

std::string ShowStartValue(SetView& view, const FieldEntry& entry) {
  return view.calibration().channels[entry.index].startValue;
}
std::string ShowEndValue(SetView& view, const FieldEntry& entry) {
  return view.calibration().channels[entry.index].endValue;
}
std::string ShowStartCode(SetView& view, const FieldEntry& entry) {
  return view.calibration().channels[entry.index].startCode;
}
std::string ShowEndCode(SetView& view, const FieldEntry& entry) {
  return view.calibration().channels[entry.index].endCode;
}
std::string ShowFaultMin(SetView& view, const FieldEntry& entry) {
  return view.calibration().channels[entry.index].faultMin;
}
std::string ShowFaultMax(SetView& view, const FieldEntry& entry) {
  return view.calibration().channels[entry.index].faultMax;
}
std::string ShowQuartz(SetView& view, const FieldEntry&) {
  return view.calibration().quartz;
}

std::string ShowAddress(SetView& view, const FieldEntry&) {
  return AddressText(view.set.deviceAddress, true);
}
std::string ShowPollInterval(SetView& view, const FieldEntry&) {
  return std::to_string(view.set.pollInterval);
}
// Port number 3 shows "COM3".
std::string ShowPort(SetView& view, const FieldEntry&) {
  return "COM" + std::to_string(view.set.portNumber);
}
std::string ShowBaudRate(SetView& view, const FieldEntry&) {
  // The stored index goes through SelectedBaudRow to the row whose text the dialog shows.
  return kBaudTexts[static_cast<std::size_t>(SelectedBaudRow(view.set.baudIndex))];
}

// --- the table, in the pages' order ---

void AddSettingsFields(std::vector<FieldEntry>& entries) {
  // Prefixes the key with "settings.", sets the page, strips the group's colon and narrows the
  // offset to 8 bits; no settings field is paired.
  const auto add = [&entries](std::string key, const char* group, std::string label, const char* unit,
                            std::size_t offset, std::uint8_t size, std::uint8_t mask, int index,
                            ShownText shown) {
    entries.push_back({"settings." + key, kSettingsPageTitle, Group(group), std::move(label), unit,
                     FieldHome::Settings, static_cast<std::uint8_t>(offset), size, mask,
                     Pairing::None, index, shown});
  };
  // One entry per output bit of startOutputs, keys startOutputs[0] onward.
  for (int k = 0; k < kSettingsOutputs; ++k) {
    add(Indexed("startOutputs", k), kOutputStatesGroup, Numbered(kStartOutputLabel, k), "",
        offsetof(SettingsBlock, startOutputs), 1, Bit(k), k, ShowStartOutput);
  }
  // With size 2 and mask Bit(k), the compare and the copy cover bit k of lossDefined and of the
  // byte after it together.
  for (int k = 0; k < kSettingsOutputs; ++k) {
    // Defined and value bits together make the three states.
    add(Indexed("lossOutputs", k), kOutputStatesGroup, Numbered(kLossOutputLabel, k), "",
        offsetof(SettingsBlock, lossDefined), 2, Bit(k), k, ShowLossOutput);
  }
  // lossCheck and lossTime are whole bytes, not per-output bits.
  add("lossCheck", kOutputStatesGroup, kLossCheckLabel, "", offsetof(SettingsBlock, lossCheck), 1,
      kWhole, 0, ShowLossCheck);
  add("lossTime", kOutputStatesGroup, kLossTimeLabel, kSecondsUnit, offsetof(SettingsBlock, lossTime),
      1, kWhole, 0, ShowLossTime);
  // Three entries per output. Norms are 2 bytes each, so output 3 (k = 2) starts at norm + 4.
  for (int k = 0; k < kSettingsOutputs; ++k) {
    add(Indexed("shortMonitor", k), kOutputMonitoringGroup, Numbered(kShortCheckLabel, k), "",
        offsetof(SettingsBlock, shortMonitor), 1, Bit(k), k, ShowShortCheck);
    add(Indexed("openMonitor", k), kOutputMonitoringGroup, Numbered(kOpenCheckLabel, k), "",
        offsetof(SettingsBlock, openMonitor), 1, Bit(k), k, ShowOpenCheck);
    add(Indexed("norm", k), kOutputMonitoringGroup, Numbered(kNormLabel, k), "",
        offsetof(SettingsBlock, norm) + 2 * static_cast<std::size_t>(k), 2, kWhole, k, ShowNorm);
  }
  // The index, 0 or 1, picks the element of dacStarts that ShowDacStart returns.
  add("dac1Start", kDacGroup, Numbered(kDacStartLabel, 0), "", offsetof(SettingsBlock, dac1Start), 1,
      kWhole, 0, ShowDacStart);
  add("dac2Start", kDacGroup, Numbered(kDacStartLabel, 1), "", offsetof(SettingsBlock, dac2Start), 1,
      kWhole, 1, ShowDacStart);
  // Address and poll interval are members of the set, not block bytes, so they are Connection
  // fields compared by key.
  entries.push_back({"deviceAddress", kSettingsPageTitle, Group(kAddressGroup), kDeviceAddressLabel, "",
                   FieldHome::Connection, 0, 0, 0, Pairing::None, 0, ShowAddress});
  entries.push_back({"pollInterval", kSettingsPageTitle, Group(kAddressGroup), kPollIntervalLabel,
                   kPollIntervalUnit, FieldHome::Connection, 0, 0, 0, Pairing::None, 0,
                   ShowPollInterval});
  // What the block holds beyond the page's fields: a write of the whole block carries it too.
  constexpr struct {
    std::size_t offset;
    std::uint8_t mask;
  } kUnshown[] = {
      {offsetof(SettingsBlock, reserved2), kWhole},
      {offsetof(SettingsBlock, startOutputs), kUnshownOutputBits},
      {offsetof(SettingsBlock, lossDefined), kUnshownOutputBits},
      {offsetof(SettingsBlock, lossValues), kUnshownOutputBits},
      {offsetof(SettingsBlock, reserved6), kWhole},
      {offsetof(SettingsBlock, shortMonitor), kUnshownOutputBits},
      {offsetof(SettingsBlock, reserved10), kWhole},
      {offsetof(SettingsBlock, openMonitor), kUnshownOutputBits},
  };
  // Each unshown byte is keyed and labelled by its offset: offset 6 gives "settings.unshown[6]".
  // Under kUnshownOutputBits these entries cover bits 6 and 7 only, and the per-output entries
  // cover bits 0 to 5, so no bit is counted twice.
  for (const auto& unshown : kUnshown) {
    const int offset = static_cast<int>(unshown.offset);
    add(Indexed("unshown", offset), "", Sprintf(kUnshownByteLabel, offset), "", unshown.offset, 1,
        unshown.mask, offset, ShowUnshownByte);
  }
}

// The regulation twin of the settings helper: "regulation." keys, the regulation page, no pairing.
void AddRegulationFields(std::vector<FieldEntry>& entries) {
  const auto add = [&entries](std::string key, const char* group, std::string label, const char* unit,
                            std::size_t offset, std::uint8_t size, std::uint8_t mask, int index,
                            ShownText shown) {
    entries.push_back({"regulation." + key, kRegulationPageTitle, Group(group), std::move(label), unit,
                     FieldHome::Regulation, static_cast<std::uint8_t>(offset), size, mask,
                     Pairing::None, index, shown});
  };
  add("controlMode", kControlModeGroup, kControlModeLabel, "", offsetof(RegulationBlock, controlMode),
      1, kWhole, 0, ShowControlMode);
  // One role byte per discrete input, at inputRoles + i.
  for (int i = 0; i < kDiscreteInputCount; ++i) {
    add(Indexed("inputRoles", i), kDiscreteInputsGroup, InputDialogCaption(i), "",
        offsetof(RegulationBlock, inputRoles) + static_cast<std::size_t>(i), 1, kWhole, i,
        ShowInputRole);
  }
  for (int i = 0; i < kAnalogChannelCount; ++i) {
    add(Indexed("analogRoles", i), kAnalogInputsGroup, Numbered(kAnalogRoleLabel, i), "",
        offsetof(RegulationBlock, analogRoles) + static_cast<std::size_t>(i), 1, kWhole, i,
        ShowAnalogRole);
  }
  // Two entries on one byte, the level bit and the role bits, so a changed level and a changed
  // role show as separate differences.
  for (int i = 0; i < kOutputCount; ++i) {
    const std::size_t offset = offsetof(RegulationBlock, outputRoles) + static_cast<std::size_t>(i);
    add(Indexed("outputLevels", i), kDiscreteOutputsGroup, Numbered(kOutputLevelLabel, i), "", offset, 1,
        kLevelBit, i, ShowOutputLevel);
    add(Indexed("outputRoles", i), kDiscreteOutputsGroup, Numbered(kOutputRoleLabel, i), "", offset, 1,
        kCodeBits, i, ShowOutputRole);
  }
  // Frequency edits take 4 bytes, which ExactText reads as a float, and the others 2. Edits placed
  // before restartDelay go to the contactor group without a unit. The rest go to the drive group
  // in hertz or seconds.
  const auto edits = RegulationEdits();
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const RegulationEdit& edit = edits[k];
    const bool frequency = edit.rule == EditRule::Frequency;
    const bool contactor = edit.offset < offsetof(RegulationBlock, restartDelay);
    const char* unit = frequency ? kHertzUnit : contactor ? "" : kSecondsUnit;
    add(edit.name, contactor ? kContactorGroup : kDriveGroup, edit.label, unit, edit.offset,
        frequency ? 4 : 2, kWhole, static_cast<int>(k), ShowRegulationEdit);
  }
}

// Calibration entries always use the whole-byte mask; their pairing says how the start and end
// points compare and copy.
void AddCalibrationFields(std::vector<FieldEntry>& entries) {
  const auto add = [&entries](std::string key, const char* group, std::string label, const char* unit,
                            std::size_t offset, std::uint8_t size, Pairing pairing, int index,
                            ShownText shown) {
    entries.push_back({"calibration." + key, kCalibrationPageTitle, Group(group), std::move(label), unit,
                     FieldHome::Calibration, static_cast<std::uint8_t>(offset), size, kWhole, pairing,
                     index, shown});
  };
  // Channel r's fields lie at channels + r·sizeof(ChannelCalibration), keyed like
  // "calibration.channels[0].startValue".
  for (int r = 0; r < kCalibrationChannels; ++r) {
    const std::string channel = Indexed("channels", r) + ".";
    const std::size_t at = offsetof(CalibrationBlock, channels) + sizeof(ChannelCalibration) * r;
    add(channel + "startValue", kCalibrationGroup, Numbered(kStartValueLabel, r), "",
        at + offsetof(ChannelCalibration, startValue), 4, Pairing::ValueStart, r, ShowStartValue);
    add(channel + "startCode", kCalibrationGroup, Numbered(kStartCodeLabel, r), "",
        at + offsetof(ChannelCalibration, startCode), 2, Pairing::CodeStart, r, ShowStartCode);
    // The end entry names the span's bytes but compares start plus span. Start 0 with span 10
    // against start 2 with span 8 reports startValue only, since both ends are 10.
    add(channel + "endValue", kCalibrationGroup, Numbered(kEndValueLabel, r), "",
        at + offsetof(ChannelCalibration, valueSpan), 4, Pairing::ValueEnd, r, ShowEndValue);
    add(channel + "endCode", kCalibrationGroup, Numbered(kEndCodeLabel, r), "",
        at + offsetof(ChannelCalibration, codeSpan), 2, Pairing::CodeEnd, r, ShowEndCode);
    add(channel + "faultMin", kCalibrationGroup, Numbered(kFaultMinLabel, r), "",
        at + offsetof(ChannelCalibration, faultMin), 2, Pairing::None, r, ShowFaultMin);
    add(channel + "faultMax", kCalibrationGroup, Numbered(kFaultMaxLabel, r), "",
        at + offsetof(ChannelCalibration, faultMax), 2, Pairing::None, r, ShowFaultMax);
  }
  add("quartzHz", kQuartzGroup, kQuartzLabel, kHertzUnit, offsetof(CalibrationBlock, quartzHz), 4,
      Pairing::None, 0, ShowQuartz);
}

// The port dialog's fields, with its title as their page.
void AddConnectionFields(std::vector<FieldEntry>& entries) {
  entries.push_back({"portNumber", kPortDialogTitle, Group(kConverterGroup), kPortLabel, "",
                   FieldHome::Connection, 0, 0, 0, Pairing::None, 0, ShowPort});
  entries.push_back({"baudIndex", kPortDialogTitle, Group(kConverterGroup), kBaudRateLabel, "",
                   FieldHome::Connection, 0, 0, 0, Pairing::None, 0, ShowBaudRate});
}

// Built once on first use, and C++ static initialization makes that one build thread-safe. Its
// order of settings, regulation, calibration, then connection is the order of every comparison's
// rows.
const std::vector<FieldEntry>& Entries() {
  static const std::vector<FieldEntry> entries = [] {
    std::vector<FieldEntry> all;
    AddSettingsFields(all);
    AddRegulationFields(all);
    AddCalibrationFields(all);
    AddConnectionFields(all);
    return all;
  }();
  return entries;
}

// --- exact values ---

ChannelCalibration ChannelOf(const ParameterSet& set, int r) { return set.calibration.channels[r]; }

// Summed in double, so the end is not rounded to float before two ends are compared.
double EndValue(const ChannelCalibration& channel) {
  return static_cast<double>(channel.startValue) + channel.valueSpan;
}
// Summed as unsigned, so the end is not narrowed back to a span's width.
unsigned EndCode(const ChannelCalibration& channel) {
  return unsigned{channel.startCode} + channel.codeSpan;
}

// Called only for the four connection keys, so any key other than the first three is baudIndex.
std::int64_t ConnectionValue(const ParameterSet& set, const std::string& key) {
  if (key == "deviceAddress") return set.deviceAddress;
  if (key == "pollInterval") return set.pollInterval;
  if (key == "portNumber") return set.portNumber;
  return set.baudIndex;
}

// Calibration ends are compared as start plus span and connection fields by member. Every other
// field, start points included, is compared byte by byte under its mask.
bool Differs(const FieldEntry& entry, const ParameterSet& a, const ParameterSet& b) {
  switch (entry.pairing) {
    case Pairing::ValueEnd: return EndValue(ChannelOf(a, entry.index)) != EndValue(ChannelOf(b, entry.index));
    case Pairing::CodeEnd: return EndCode(ChannelOf(a, entry.index)) != EndCode(ChannelOf(b, entry.index));
    case Pairing::None:
    case Pairing::ValueStart:
    case Pairing::CodeStart: break;
  }
  if (entry.home == FieldHome::Connection) {
    return ConnectionValue(a, entry.key) != ConnectionValue(b, entry.key);
  }
  const std::uint8_t* x = BytesOf(a, entry.home) + entry.offset;
  const std::uint8_t* y = BytesOf(b, entry.home) + entry.offset;
  for (std::size_t i = 0; i < entry.size; ++i) {
    // Under mask Bit(2), 0x05 and 0x01 differ, while 0x05 and 0x45 do not.
    if ((x[i] & entry.mask) != (y[i] & entry.mask)) return true;
  }
  return false;
}

// The shortest decimal that reads back as the same number, whatever the locale.
template <typename Number>
std::string ShortestText(Number value) {
  // Without a format, to_chars writes the shortest text that reads back to the same value, and 40
  // characters hold any float, double or integer.
  char text[40];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// The value beyond what the page shows, for two fields the page would show alike.
std::string ExactText(const FieldEntry& entry, const ParameterSet& set) {
  // Only a calibration field's index names a channel.
  switch (entry.pairing) {
    // Start points show their stored value. End values show start plus span as a double.
    case Pairing::ValueStart: return ShortestText(ChannelOf(set, entry.index).startValue);
    case Pairing::ValueEnd: return ShortestText(EndValue(ChannelOf(set, entry.index)));
    case Pairing::CodeStart:
    case Pairing::CodeEnd: break;  // the page shows codes in full
    case Pairing::None: break;
  }
  if (entry.home == FieldHome::Connection) return std::to_string(ConnectionValue(set, entry.key));
  const std::uint8_t* bytes = BytesOf(set, entry.home) + entry.offset;
  // Among regulation fields only the frequency edits are 4 bytes wide, and their bytes hold a
  // float.
  if (entry.home == FieldHome::Regulation && entry.size == 4) {
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return ShortestText(value);
  }
  std::string text = "0x";
  // Hex from the last byte to the first, with the mask applied: bytes {0x34, 0x12} give "0x1234".
  for (std::size_t i = entry.size; i-- > 0;) text += Sprintf("%02X", unsigned(bytes[i] & entry.mask));
  return text;
}

FieldDifference DifferenceOf(const FieldEntry& entry, SetView& a, SetView& b) {
  FieldDifference difference;
  difference.key = entry.key;
  difference.page = entry.page;
  difference.group = entry.group;
  difference.label = entry.label;
  difference.unit = entry.unit;
  // Differs found the values unequal, so equal page texts mean the page rounds or maps them alike.
  // Both then get their exact values appended, as "12.3 (12.34)" beside "12.3 (12.31)".
  difference.first = entry.shown(a, entry);
  difference.second = entry.shown(b, entry);
  if (difference.first == difference.second) {
    difference.first += " (" + ExactText(entry, a.set) + ")";
    difference.second += " (" + ExactText(entry, b.set) + ")";
  }
  // Calibration values are flagged as specific to one unit; DifferenceCells marks their label.
  difference.unitSpecific = entry.home == FieldHome::Calibration;
  difference.home = entry.home;
  difference.offset = entry.offset;
  difference.size = entry.size;
  difference.mask = entry.mask;
  return difference;
}

// All fields, or those of one block.
FieldDifferences Compare(const ParameterSet& a, const ParameterSet& b, std::optional<FieldHome> only) {
  FieldDifferences differences;
  // One view per set, so each block's page view is built at most once per comparison.
  SetView first(a);
  SetView second(b);
  for (const FieldEntry& entry : Entries()) {
    if (only && entry.home != *only) continue;
    if (Differs(entry, a, b)) differences.push_back(DifferenceOf(entry, first, second));
  }
  return differences;
}

// A linear search through the chosen keys.
bool Chosen(std::span<const std::string> keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void TakeConnection(ParameterSet& set, const ParameterSet& source, const std::string& key) {
  if (key == "deviceAddress") set.deviceAddress = source.deviceAddress;
  if (key == "pollInterval") set.pollInterval = source.pollInterval;
  if (key == "portNumber") set.portNumber = source.portNumber;
  if (key == "baudIndex") set.baudIndex = source.baudIndex;
}

// Bits outside the mask stay from the target and bits under it come from the source: target 0x0F,
// source 0xF0, mask 0x30 give 0x3F.
void TakeBytes(ParameterSet& set, const ParameterSet& source, const FieldEntry& entry) {
  std::uint8_t* to = BytesOf(set, entry.home) + entry.offset;
  const std::uint8_t* from = BytesOf(source, entry.home) + entry.offset;
  for (std::size_t i = 0; i < entry.size; ++i) {
    to[i] = static_cast<std::uint8_t>((to[i] & ~entry.mask) | (from[i] & entry.mask));
  }
}

// One channel's points as chosen: both from the source as they are, or one against the other
// point of the base.
void TakePoints(ChannelCalibration& channel, const ChannelCalibration& source, bool start, bool end,
                bool codes) {
  if (codes) {
    // The base end is read before the start changes, so taking the start alone keeps the base's
    // end. Base start 2 with span 8 (end 10) and source start 4 with span 10: start alone gives
    // start 4 and span 6. End alone gives span 14 − 2 = 12. Both copy the source's start and span.
    const unsigned baseEnd = EndCode(channel);
    if (start) channel.startCode = source.startCode;
    if (start && end) channel.codeSpan = source.codeSpan;
    else if (start) channel.codeSpan = static_cast<std::uint16_t>(baseEnd - channel.startCode);
    else if (end) channel.codeSpan = static_cast<std::uint16_t>(EndCode(source) - channel.startCode);
    return;
  }
  // Values follow the same rule as codes, with the new span cast back to float.
  const double baseEnd = EndValue(channel);
  if (start) channel.startValue = source.startValue;
  if (start && end) channel.valueSpan = source.valueSpan;
  else if (start) channel.valueSpan = static_cast<float>(baseEnd - channel.startValue);
  else if (end) channel.valueSpan = static_cast<float>(EndValue(source) - channel.startValue);
}

}  // namespace

FieldDifferences CompareParameterSets(const ParameterSet& first, const ParameterSet& second) {
  // Covers every table field, connection fields included.
  return Compare(first, second, std::nullopt);
}

FieldDifferences CompareBlocks(const SettingsBlock& first, const SettingsBlock& second) {
  // The other blocks are left default in both sets, and only the given block's fields are
  // compared.
  ParameterSet a, b;
  a.settings = first;
  b.settings = second;
  return Compare(a, b, FieldHome::Settings);
}

FieldDifferences CompareBlocks(const CalibrationBlock& first, const CalibrationBlock& second) {
  ParameterSet a, b;
  a.calibration = first;
  b.calibration = second;
  return Compare(a, b, FieldHome::Calibration);
}

FieldDifferences CompareBlocks(const RegulationBlock& first, const RegulationBlock& second) {
  ParameterSet a, b;
  a.regulation = first;
  b.regulation = second;
  return Compare(a, b, FieldHome::Regulation);
}

// Keys not in the table are ignored. Calibration points are skipped here because their pairing is
// not None. The channel loop below sets them.
ParameterSet WithChosenFields(const ParameterSet& base, const ParameterSet& source,
                              std::span<const std::string> keys) {
  ParameterSet set = base;
  for (const FieldEntry& entry : Entries()) {
    if (!Chosen(keys, entry.key)) continue;
    if (entry.home == FieldHome::Connection) {
      TakeConnection(set, source, entry.key);
    } else if (entry.pairing == Pairing::None) {
      TakeBytes(set, source, entry);
    }
  }
  // Values and codes are taken on a copy of the channel, each independently, then stored back.
  for (int r = 0; r < kCalibrationChannels; ++r) {
    const std::string channel = "calibration." + Indexed("channels", r) + ".";
    ChannelCalibration points = set.calibration.channels[r];
    const ChannelCalibration from = source.calibration.channels[r];
    TakePoints(points, from, Chosen(keys, channel + "startValue"), Chosen(keys, channel + "endValue"),
               false);
    TakePoints(points, from, Chosen(keys, channel + "startCode"), Chosen(keys, channel + "endCode"),
               true);
    set.calibration.channels[r] = points;
  }
  return set;
}

std::vector<BlockKind> ChangedBlocks(const ParameterSet& before, const ParameterSet& after) {
  std::vector<BlockKind> blocks;
  // Compares every byte of each block, beyond what the table covers. Blocks are listed as
  // settings, regulation, then calibration.
  const auto differs = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) != 0; };
  if (differs(before.settings, after.settings)) blocks.push_back(BlockKind::Settings);
  if (differs(before.regulation, after.regulation)) blocks.push_back(BlockKind::Regulation);
  if (differs(before.calibration, after.calibration)) blocks.push_back(BlockKind::Calibration);
  return blocks;
}

bool FieldMatches(const FieldDifference& field, std::string_view selector) {
  // The unshown bytes have an empty group, so without this test an empty selector would match
  // them.
  if (selector.empty()) return false;
  if (selector == field.page || selector == field.group || selector == field.label) return true;
  // A key prefix matches only up to a boundary: "settings.norm" matches "settings.norm[1]", and
  // "settings.no" matches nothing.
  if (!std::string_view(field.key).starts_with(selector)) return false;
  if (selector.size() == field.key.size()) return true;
  const char next = field.key[selector.size()];
  return next == '.' || next == '[';
}

// Empty for a key not in the table.
std::string LabelOfKey(std::string_view key) {
  for (const FieldEntry& entry : Entries()) {
    if (entry.key == key) return entry.label;
  }
  return {};
}

bool KnownSelector(std::string_view selector) {
  return std::any_of(Entries().begin(), Entries().end(), [selector](const FieldEntry& entry) {
    // Only the name fields are filled, as FieldMatches reads no others.
    FieldDifference field;
    field.key = entry.key;
    field.page = entry.page;
    field.group = entry.group;
    field.label = entry.label;
    return FieldMatches(field, selector);
  });
}

std::string ValueWithUnit(const std::string& value, const std::string& unit) {
  return unit.empty() ? value : value + " " + unit;
}

std::string DifferenceCountText(std::size_t count) { return "Различий: " + std::to_string(count); }

std::vector<std::string> DifferenceColumns(const std::string& firstName, const std::string& secondName) {
  return {"Страница", "Группа", "Поле", firstName, secondName};
}

// The unit follows each value, and calibration labels carry the unit-specific mark.
std::vector<std::string> DifferenceCells(const FieldDifference& field) {
  return {field.page, field.group, field.unitSpecific ? field.label + " " + kUnitSpecificMark : field.label,
          ValueWithUnit(field.first, field.unit), ValueWithUnit(field.second, field.unit)};
}

namespace {

// Characters, not bytes: the texts are UTF-8.
std::size_t Width(const std::string& text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "Поле" is 8 bytes and 4
  // wide.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string DifferencesText(const FieldDifferences& differences, const std::string& firstName,
                            const std::string& secondName) {
  // No table, only the no-differences text.
  if (differences.empty()) return std::string(kNoDifferencesText) + "\n";
  std::vector<std::vector<std::string>> rows;
  rows.push_back(DifferenceColumns(firstName, secondName));
  bool anyUnitSpecific = false;
  for (const FieldDifference& field : differences) {
    anyUnitSpecific = anyUnitSpecific || field.unitSpecific;
    rows.push_back(DifferenceCells(field));
  }
  // Each column is as wide as its widest cell, the header row included.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Every column but the last is padded to its width plus two spaces: width 6 with a 4-wide
      // cell gives 4 spaces.
      if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  text += DifferenceCountText(differences.size()) + "\n";
  // The unit-specific note follows only when some row carries the mark.
  if (anyUnitSpecific) text += std::string(kUnitSpecificNote) + "\n";
  return text;
}

}  // namespace kvn
