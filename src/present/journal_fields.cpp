/*
 * Turns the differences CompareBlocks finds between the last-read block and the written one into
 * journal FieldChanges, both values formatted by ValueWithUnit in the field's unit; the three
 * public functions only pick the block type.
 */
#include "present/journal_fields.h"

#include "present/param_compare.h"

namespace kvn {
namespace {

template <typename Block>
std::vector<FieldChange> Changes(const Block* before, const Block& after) {
  std::vector<FieldChange> changes;
  // With no earlier read the old values are unknown, so no changes are reported.
  if (before == nullptr) return changes;
  for (const FieldDifference& field : CompareBlocks(*before, after)) {
    changes.push_back({field.key, field.page, field.group, field.label, ValueWithUnit(field.first, field.unit),
                       ValueWithUnit(field.second, field.unit)});
  }
  return changes;
}

}  // namespace

std::vector<FieldChange> SettingsChanges(const SettingsBlock* before, const SettingsBlock& after) {
  return Changes(before, after);
}

std::vector<FieldChange> CalibrationChanges(const CalibrationBlock* before, const CalibrationBlock& after) {
  return Changes(before, after);
}

std::vector<FieldChange> RegulationChanges(const RegulationBlock* before, const RegulationBlock& after) {
  return Changes(before, after);
}

}  // namespace kvn
