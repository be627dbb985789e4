/*
 * Lays the packed parameter blocks and the version out as ordered JSON objects named after their
 * fields, then flattens such objects into "name = value" text lines. Each field is copied out
 * through V before it reaches the JSON, and floats go through FloatValue so they print in their
 * shortest form.
 */
#include "kvnctl/block_fields.h"

#include <charconv>
#include <cmath>

#include "present/version_text.h"

namespace kvn::cli {
namespace {

// The blocks are packed, so a field is never bound to a reference: V copies its value out.
template <typename T>
T V(T value) {
  // Taking the argument by value is what copies a packed field; a reference parameter could not
  // bind to it.
  return value;
}

// Builds a JSON array from n elements fetched by index through the lambda, so array fields are
// copied element by element.
template <typename Field>
Json List(std::size_t n, Field field) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) list.push_back(field(i));
  return list;
}

}  // namespace

Json FloatValue(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  // to_chars without a precision writes the shortest text that reads back as the same float, e.g.
  // "0.1" for 0.1f.
  const auto written = std::to_chars(text, text + sizeof text, value);
  double shortest = 0;
  // Reading that text as a double keeps 0.1; widening 0.1f to double directly would give
  // 0.100000001490116…
  std::from_chars(text, written.ptr, shortest);
  return shortest;
}

Json SettingsFields(const SettingsBlock& block) {
  return Json{
      {"lossCheck", V(block.lossCheck)},
      {"lossTime", V(block.lossTime)},
      {"reserved2", V(block.reserved2)},
      {"startOutputs", V(block.startOutputs)},
      {"lossDefined", V(block.lossDefined)},
      {"lossValues", V(block.lossValues)},
      {"reserved6", V(block.reserved6)},
      {"shortMonitor", V(block.shortMonitor)},
      {"dac1Start", V(block.dac1Start)},
      {"dac2Start", V(block.dac2Start)},
      {"reserved10", V(block.reserved10)},
      {"openMonitor", V(block.openMonitor)},
      {"norm", List(std::extent_v<decltype(block.norm)>, [&](std::size_t i) { return V(block.norm[i]); })},
  };
}

Json CalibrationFields(const CalibrationBlock& block) {
  Json channels = Json::array();
  // Each channel is copied out whole rather than bound by reference, since the block is packed.
  for (const ChannelCalibration channel : block.channels) {
    channels.push_back(Json{
        {"startCode", V(channel.startCode)},
        {"codeSpan", V(channel.codeSpan)},
        {"startValue", FloatValue(channel.startValue)},
        {"valueSpan", FloatValue(channel.valueSpan)},
        {"faultMin", V(channel.faultMin)},
        {"faultMax", V(channel.faultMax)},
    });
  }
  return Json{{"channels", channels}, {"quartzHz", V(block.quartzHz)}};
}

Json RegulationFields(const RegulationBlock& block) {
  return Json{
      {"controlMode", V(block.controlMode)},
      {"inputRoles", List(std::extent_v<decltype(block.inputRoles)>,
                          [&](std::size_t i) { return V(block.inputRoles[i]); })},
      {"outputRoles", List(std::extent_v<decltype(block.outputRoles)>,
                           [&](std::size_t i) { return V(block.outputRoles[i]); })},
      {"analogRoles", List(std::extent_v<decltype(block.analogRoles)>,
                           [&](std::size_t i) { return V(block.analogRoles[i]); })},
      {"km1CheckMin", V(block.km1CheckMin)},
      {"km1CheckMax", V(block.km1CheckMax)},
      {"km2CheckMin", V(block.km2CheckMin)},
      {"km2CheckMax", V(block.km2CheckMax)},
      {"km3CheckMin", V(block.km3CheckMin)},
      {"km3CheckMax", V(block.km3CheckMax)},
      {"restartDelay", V(block.restartDelay)},
      {"startTime", V(block.startTime)},
      {"stopTime", V(block.stopTime)},
      {"startFrequency", FloatValue(block.startFrequency)},
      {"stopFrequency", FloatValue(block.stopFrequency)},
  };
}

Json VersionFields(const VersionBlock& block) {
  return Json{
      {"major", V(block.major)},     {"minor", V(block.minor)},       {"snYear", V(block.snYear)},
      {"snMonth", V(block.snMonth)}, {"snNumber", V(block.snNumber)}, {"text", VersionText(block)},
  };
}

// Object members extend the prefix with ".name" and array elements with "[i]", down to the
// scalars: block.channels[2].faultMin becomes "channels[2].faultMin". A scalar given with an empty
// prefix prints as " = value".
void PrintFields(std::ostream& out, const Json& fields, const std::string& prefix) {
  if (fields.is_object()) {
    for (const auto& [name, value] : fields.items()) {
      PrintFields(out, value, prefix.empty() ? name : prefix + "." + name);
    }
  } else if (fields.is_array()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      PrintFields(out, fields[i], prefix + "[" + std::to_string(i) + "]");
    }
  } else {
    // Strings print without quotes; numbers, booleans and null print as their JSON text.
    out << prefix << " = " << (fields.is_string() ? fields.get<std::string>() : fields.dump()) << "\n";
  }
}

}  // namespace kvn::cli
