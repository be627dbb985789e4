// The fields a block write changes, for the journal: each as the comparison of parameter sets
// names it, with the controller's value before and the value written, in the pages' texts.
#pragma once

#include <vector>

#include "app/journal_record.h"
#include "link/blocks.h"

namespace kvn {

// `before` is the block as last read from the controller; without one, the controller's values are
// not known and nothing can be said to have changed: no fields.
std::vector<FieldChange> SettingsChanges(const SettingsBlock* before, const SettingsBlock& after);
std::vector<FieldChange> CalibrationChanges(const CalibrationBlock* before, const CalibrationBlock& after);
std::vector<FieldChange> RegulationChanges(const RegulationBlock* before, const RegulationBlock& after);

}  // namespace kvn
