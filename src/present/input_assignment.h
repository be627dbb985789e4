// The regulation page's list of the thirteen discrete inputs with their "Норма" level and role,
// and the texts of the dialog that assigns them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "link/blocks.h"
#include "present/list_view.h"

namespace kvn {

// "№" (40, centred), "Норма" (45, centred), "Назначение" (200), "Тип" (40).
std::span<const ListColumn> InputAssignmentColumns();

// Thirteen rows: " 1".."13", the level, the role's name, "220V" for inputs 12 and 13 only.
std::vector<ListRow> InputAssignmentRows(const RegulationBlock& regulation);

// An input's role byte as its row shows it, for the changed mark's tooltip: "1, Авария ПЧ".
std::string InputRoleText(std::uint8_t role);

// Caption of the dialog for input i (0..12): "Дискретный вход №1" ...
std::string InputDialogCaption(int input);

}  // namespace kvn
