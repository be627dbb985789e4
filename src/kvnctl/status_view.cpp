#include "kvnctl/status_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "present/alarm_text.h"
#include "present/channel_rows.h"
#include "present/format.h"
#include "present/input_rows.h"
#include "present/list_view.h"
#include "present/outputs.h"
#include "present/regulation_roles.h"
#include "present/roles.h"
#include "present/status_rows.h"
#include "present/version_text.h"

namespace kvn::cli {
namespace {

const char* MarkName(int image) {
  switch (image) {
    case kInfoImage: return "info";
    case kWarningImage: return "warning";
    case kErrorImage: return "error";
    default: return "none";
  }
}

// The sign in front of a row in text: what the window's small image says.
const char* MarkSign(int image) {
  switch (image) {
    case kInfoImage: return "i";
    case kWarningImage: return "w";
    case kErrorImage: return "!";
    default: return " ";
  }
}

// The number a cell shows, read the way the views write it ("12.003", " 9832", "0x2668"), or null
// for a cell that shows anything else.
Json CellValue(const std::string& cell) {
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string::npos) return nullptr;
  std::string_view text(cell);
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  const char* end = text.data() + text.size();
  if (text.starts_with("0x")) {
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data() + 2, end, value, 16);
    return error == std::errc() && stop == end && text.size() > 2 ? Json(value) : Json(nullptr);
  }
  if (text.find('.') == std::string_view::npos) {
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end ? Json(value) : Json(nullptr);
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  return error == std::errc() && stop == end && std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Each row with its cells as the window shows them and, beside them, the numbers they show.
Json RowsJson(const std::vector<ListRow>& rows) {
  Json list = Json::array();
  for (const ListRow& row : rows) {
    Json values = Json::array();
    for (const std::string& cell : row.cells) values.push_back(CellValue(cell));
    list.push_back(Json{{"cells", row.cells}, {"values", values}, {"mark", MarkName(row.image)}});
  }
  return list;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The status list's rows with named fields beside the cells: a bit row gives its number, name and
// value; a value row its name and value (a number, or the drive state's name); a heading its name.
Json StatusRowsJson(const StatusBlock& status) {
  Json list = RowsJson(StatusRows(status));
  for (Json& row : list) {
    const std::string description = Trimmed(row["cells"][0].get<std::string>());
    const std::size_t digits = description.find_first_not_of("0123456789");
    if (digits > 0 && digits != std::string::npos) {
      row["bit"] = std::stoi(description.substr(0, digits));
      row["name"] = Trimmed(description.substr(digits));
    } else {
      row["name"] = description;
    }
    const std::string value = Trimmed(row["cells"][1].get<std::string>());
    if (!row["values"][1].is_null()) {
      row["value"] = row["values"][1];
    } else if (!value.empty()) {
      row["value"] = value;
    }
  }
  return list;
}

// The channel list's rows with named fields: the list's number, the role (of a measuring channel
// from the regulation block, "Выход n" for an output's voltage), the value the controller reports,
// its unit where the tool knows it, and the current the mA cell shows (null for the outputs).
Json ChannelRowsJson(const StatusSnapshot& snapshot) {
  Json list = RowsJson(ChannelRows(snapshot.status, snapshot.regulation, snapshot.calibration, ListFill::Refresh));
  const std::vector<std::string> roles = AnalogRoleItems();
  for (int r = 0; r < static_cast<int>(list.size()); ++r) {
    Json& row = list[static_cast<std::size_t>(r)];
    const bool output = r >= kAnalogChannelCount;
    row["channel"] = r + 1;
    row["role"] = output ? Sprintf("Выход %d", r - kAnalogChannelCount + 1)
                         : roles[static_cast<std::size_t>(AnalogRoleItem(snapshot.regulation.analogRoles[r]))];
    const float value = snapshot.status.measurements[r].value;  // a copy: the block is packed
    row["value"] = value;
    row["unit"] = output ? Json("mV") : Json(nullptr);
    row["mA"] = output ? Json(nullptr) : row["values"][4];
  }
  return list;
}

std::size_t DisplayWidth(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  return text + std::string(width > shown ? width - shown : 0, ' ');
}

// One line of a list in columns; the last cell is not padded.
void PrintCells(std::ostream& out, const char* mark, const std::vector<std::string>& cells,
                const std::vector<std::size_t>& widths) {
  std::string line = std::string(mark) + " ";
  for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
    line += c + 1 < cells.size() ? Padded(cells[c], widths[c] + 2) : cells[c];
  }
  line.erase(line.find_last_not_of(' ') + 1);
  out << line << "\n";
}

// A list as the window's report view shows it: column heads, then the rows, each marked.
void PrintList(std::ostream& out, std::span<const ListColumn> columns, const std::vector<ListRow>& rows) {
  std::vector<std::string> heads;
  std::vector<std::size_t> widths;
  for (const ListColumn& column : columns) {
    heads.emplace_back(column.head);
    widths.push_back(DisplayWidth(column.head));
  }
  for (const ListRow& row : rows) {
    for (std::size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(row.cells[c]));
    }
  }
  PrintCells(out, " ", heads, widths);
  for (const ListRow& row : rows) PrintCells(out, MarkSign(row.image), row.cells, widths);
}

}  // namespace

Json StatusJson(const StatusSnapshot& snapshot) {
  const StatusBlock& status = snapshot.status;
  Json outputs = Json::array();
  for (const OutputIndicator& output : OutputIndicators(status)) outputs.push_back(output.on);
  return Json{
      {"address", snapshot.address},
      {"version", VersionText(snapshot.version)},
      {"alarm",
       Json{{"active", AlarmActive(status)}, {"code", status.alarmCode}, {"text", AlarmText(status)}}},
      {"outputs", outputs},
      {"status", StatusRowsJson(status)},
      {"channels", ChannelRowsJson(snapshot)},
      {"inputs", RowsJson(InputRows(status, snapshot.regulation, ListFill::Refresh))},
  };
}

void PrintStatusText(std::ostream& out, const StatusSnapshot& snapshot) {
  const StatusBlock& status = snapshot.status;
  out << Sprintf("Address 0x%02X, version %s\n", snapshot.address, VersionText(snapshot.version).c_str());
  out << (AlarmActive(status) ? "! " : "  ") << AlarmText(status) << "\n";
  out << "  Outputs:";
  for (const OutputIndicator& output : OutputIndicators(status)) out << ' ' << output.text;
  out << "\n\n";
  PrintList(out, StatusColumns(), StatusRows(status));
  out << "\n";
  PrintList(out, ChannelColumns(),
            ChannelRows(status, snapshot.regulation, snapshot.calibration, ListFill::Refresh));
  out << "\n";
  PrintList(out, InputColumns(), InputRows(status, snapshot.regulation, ListFill::Refresh));
}

}  // namespace kvn::cli
