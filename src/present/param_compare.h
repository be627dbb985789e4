// The comparison of two parameter sets: the fields that differ, named and shown as the pages name
// and show them, in the pages' order; and the rule that builds the blocks to write from the
// controller's values and the fields chosen from another set.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/blocks.h"

namespace kvn {

// What a parameter file holds besides the name it was saved under, or what the controller and the
// link hold of the same: the connection fields and the three parameter blocks.
struct ParameterSet {
  std::uint8_t deviceAddress = 0;
  int portNumber = 0;
  int baudIndex = 0;
  int pollInterval = 0;
  CalibrationBlock calibration{};
  SettingsBlock settings{};
  RegulationBlock regulation{};
};

// Where a field lives: one of the blocks the controller holds, or the connection, which is the
// tool's own setting and never written to the controller.
enum class FieldHome : std::uint8_t { Connection, Settings, Calibration, Regulation };

struct FieldDifference {
  // The field's name in the blocks: "settings.lossTime", "calibration.channels[0].startValue",
  // "regulation.inputRoles[12]"; stable, for selecting fields and for records.
  std::string key;
  std::string page;   // the sheet's tab ("Выходы/Адрес") or "COM порт" for the connection
  std::string group;  // the frame the field stands in, without a trailing colon; may be empty
  std::string label;  // "Время отсутствия связи", "Норма 3", "Дискретный вход №1"
  std::string unit;   // "сек", "Гц", or empty
  // The values as the page shows them, of the first and of the second set. Where the page would
  // show the same text for both (a role code it does not know, a float beyond its decimals), the
  // exact value follows in brackets: "12.35 (12.3456)", "Не назначен (0x7F)".
  std::string first;
  std::string second;
  // Calibration constants belong to one controller: copied into another, they are wrong there.
  bool unitSpecific = false;
  FieldHome home = FieldHome::Connection;
  // The bytes of the block the field occupies: `size` bytes from `offset`, of each only the bits
  // of `mask`. A calibration end point occupies its span, which is set against the start point
  // (see WithChosenFields). Zero for the connection fields.
  std::uint8_t offset = 0;
  std::uint8_t size = 0;
  std::uint8_t mask = 0;
};

using FieldDifferences = std::vector<FieldDifference>;

// The fields whose values differ between `first` and `second`, in the pages' order: the outputs/
// address page, the regulation page, the calibration page, then the port dialog's fields.
FieldDifferences CompareParameterSets(const ParameterSet& first, const ParameterSet& second);
// The same for one block, as a write changes it (before, after).
FieldDifferences CompareBlocks(const SettingsBlock& first, const SettingsBlock& second);
FieldDifferences CompareBlocks(const CalibrationBlock& first, const CalibrationBlock& second);
FieldDifferences CompareBlocks(const RegulationBlock& first, const RegulationBlock& second);

// The set `base` with the fields named by `keys` taken from `source`; other keys are ignored.
// Masked fields take only their bits. A calibration start point chosen alone keeps the end point
// of `base` (the span follows, as when the page's start field is typed); an end point chosen alone
// keeps the start of `base`; both together take the source's start and span unchanged. The codes
// follow the same rule.
ParameterSet WithChosenFields(const ParameterSet& base, const ParameterSet& source,
                              std::span<const std::string> keys);

// The blocks whose bytes differ between `before` and `after`, in the pages' order (settings,
// regulation, calibration): the blocks a write of `after` has to send.
std::vector<BlockKind> ChangedBlocks(const ParameterSet& before, const ParameterSet& after);

// Whether `selector` names the field: its key, a part of the key up to a "." or "[" ("calibration",
// "calibration.channels[2]"), its page, its group or its label, compared exactly.
bool FieldMatches(const FieldDifference& field, std::string_view selector);

// The label the page gives the field of `key` ("settings.lossTime" → "Время отсутствия связи");
// empty for a key no page shows.
std::string LabelOfKey(std::string_view key);

// Whether `selector` names any field at all, whether it differs or not.
bool KnownSelector(std::string_view selector);

// A field's value with its unit: "10 сек".
std::string ValueWithUnit(const std::string& value, const std::string& unit);

// "Различий: 3"
std::string DifferenceCountText(std::size_t count);
inline constexpr const char* kNoDifferencesText = "Различий нет";
// Beside a row whose fields belong to one controller.
inline constexpr const char* kUnitSpecificMark = "*";
inline constexpr const char* kUnitSpecificNote = "* — константы одного контроллера";

// The comparison's table: its column heads (page, group, field, and the two sets under the names
// given), and a field's cells under them: the values with their units, a unit-specific field's
// label marked.
std::vector<std::string> DifferenceColumns(const std::string& firstName, const std::string& secondName);
std::vector<std::string> DifferenceCells(const FieldDifference& field);

// The differences as a text table, columns padded to their widest cell: page, group, field, the
// first and the second value (with units) under the names given; unit-specific rows are marked
// and explained under the table. With no differences, kNoDifferencesText alone.
std::string DifferencesText(const FieldDifferences& differences, const std::string& firstName,
                            const std::string& secondName);

}  // namespace kvn
