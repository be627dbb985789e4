// The rules of the regulation page's role choices and of the discrete-input dialog: which choice
// is refused, and what an accepted choice writes into the RegulationBlock. The texts and codes
// come from present/roles.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/blocks.h"

namespace kvn {

inline constexpr int kAnalogChannelCount = 6;
inline constexpr int kDiscreteInputCount = 13;

// Output i takes the role of combo item `item`; its "Норма" level stays. Outputs may share a role.
void CommitOutputRole(RegulationBlock& block, int output, int item);
void SetOutputLevel(RegulationBlock& block, int output, bool level);

// "Частота ПЧ*" belongs to one analog channel at a time. `selections` are the items the page's
// six channel boxes stand at; the message names the refused item. Choosing the item a channel
// already stands at changes nothing and is never refused.
std::optional<std::string> AnalogRoleRefusal(std::span<const int, kAnalogChannelCount> selections,
                                             int channel, int item);
// The whole byte: 0x25 for "Частота ПЧ*", 0 otherwise (an analog role has no level bit).
void CommitAnalogRole(RegulationBlock& block, int channel, int item);

// The discrete-input dialog: a role belongs to one input at a time, judged against the other
// inputs' bytes in `block`. "Не назначен" and the item the dialog already stands at
// (`currentItem`) are never refused.
std::optional<std::string> InputRoleRefusal(const RegulationBlock& block, int input,
                                            int currentItem, int item);

}  // namespace kvn
