// The input list: thirteen discrete inputs with their roles, and the frequency of inputs 12 and 13.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/blocks.h"
#include "present/list_view.h"

namespace kvn {

inline constexpr int kInputRowCount = 13;

// "№/Описание входа" (list width - 160), "значение" (75), "Частота Hz" (75); centred.
std::span<const ListColumn> InputColumns();

// Whether discrete input i (0..12) is active, from inputBitsLow and inputBitsHigh.
bool InputActive(const StatusBlock& status, int input);

// Frequency of a measuring input: "0.00" while no period was counted, else clock / period with
// period = ticks * 2 / count, "%.3f" (a period of 0 gives 0).
std::string FrequencyText(std::uint32_t clock, const FreqInput& measured);

// All thirteen rows of three cells. The set-up fill shows no image and "0.00" as the frequencies;
// a refresh marks active inputs and computes the frequencies.
std::vector<ListRow> InputRows(const StatusBlock& status, const RegulationBlock& regulation,
                               ListFill fill);
// True when two status reads give the same rows with one regulation block: the list shows only the
// input bits and the measured frequencies of the status read.
bool SameInputRows(const StatusBlock& a, const StatusBlock& b);

}  // namespace kvn
