// The parameter blocks and the version as named fields, for `read` in text and in JSON. The
// field names are the blocks' own.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "link/blocks.h"

namespace kvn::cli {

using Json = nlohmann::ordered_json;

Json SettingsFields(const SettingsBlock& block);
Json CalibrationFields(const CalibrationBlock& block);
Json RegulationFields(const RegulationBlock& block);
Json VersionFields(const VersionBlock& block);

// A float as the shortest decimal that reads back as the same float, so 0.1f shows as 0.1.
// Infinities and NaN have no JSON form: they become null.
Json FloatValue(float value);

// "name = value" lines; nested names read "channels[2].faultMin".
void PrintFields(std::ostream& out, const Json& fields, const std::string& prefix = {});

}  // namespace kvn::cli
