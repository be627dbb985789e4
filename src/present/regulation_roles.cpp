/*
 * Applies the regulation page's role rules to a RegulationBlock. The commit functions turn a combo
 * item into a code through roles.h and write it into the output or analog role bytes. The two
 * refusal checks scan the other channels or inputs for the chosen role and return either a message
 * naming the item or nullopt to accept.
 */
#include "present/regulation_roles.h"

#include "present/roles.h"

namespace kvn {
namespace {

// An item outside the list gives an empty text instead of indexing past the end.
std::string ItemText(const std::vector<std::string>& items, int item) {
  return item >= 0 && static_cast<std::size_t>(item) < items.size()
             ? items[static_cast<std::size_t>(item)]
             : std::string();
}

}  // namespace

void CommitOutputRole(RegulationBlock& block, int output, int item) {
  // WithRoleCode keeps bit 7, so the output's level survives a change of role.
  block.outputRoles[output] = WithRoleCode(block.outputRoles[output], OutputRoleCodeOfItem(item));
}

void SetOutputLevel(RegulationBlock& block, int output, bool level) {
  block.outputRoles[output] = WithNormalLevel(block.outputRoles[output], level);
}

std::optional<std::string> AnalogRoleRefusal(std::span<const int, kAnalogChannelCount> selections,
                                             int channel, int item) {
  // Item 0 may be shared by any number of channels. A channel keeping its own item passes even if
  // another channel holds the same item.
  if (item == 0 || selections[channel] == item) return std::nullopt;
  for (int other = 0; other < kAnalogChannelCount; ++other) {
    if (other != channel && selections[other] == item) {
      return OnlyOneInputMessage(ItemText(AnalogRoleItems(), item));
    }
  }
  return std::nullopt;
}

void CommitAnalogRole(RegulationBlock& block, int channel, int item) {
  block.analogRoles[channel] = AnalogRoleCodeOfItem(item);
}

std::optional<std::string> InputRoleRefusal(const RegulationBlock& block, int input,
                                            int currentItem, int item) {
  const std::uint8_t code = InputRoleCodeOfItem(item);
  // Codes are compared, not items, and RoleCode masks the other inputs' level bits so they still
  // match. Code 0 covers item 0 and items out of range.
  if (code == 0 || item == currentItem) return std::nullopt;
  for (int other = 0; other < kDiscreteInputCount; ++other) {
    if (other != input && RoleCode(block.inputRoles[other]) == code) {
      return OnlyOneInputMessage(ItemText(InputRoleItems(), item));
    }
  }
  return std::nullopt;
}

}  // namespace kvn
