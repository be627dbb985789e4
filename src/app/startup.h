// The program's start: initial values, the default parameter file, then the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "link/link_state.h"

namespace kvn {

// Resolved against the current folder, not the program's.
inline constexpr std::string_view kDefaultParamFile = "KVN5412-27d.sav";

// argv after the program name, split into the tool's own options and the arguments proper.
struct ToolOptions {
  bool help = false;
  bool version = false;
  bool simulate = false;
  bool monitor = false;                   // --monitor: the traffic monitor opens with the window
  std::optional<std::string> screenshot;  // --screenshot FILE
  std::optional<int> tab;                 // --tab N: the sheet's tab N (1..4) is shown
  bool trends = false;                    // --trends: the trends window opens with the main window
  // Options the tool does not know, and an option whose value is missing or unusable.
  std::vector<std::string> invalid;
  // Every other element split at spaces, empty pieces dropped: the address, then the port.
  std::vector<std::string> arguments;
};

// Elements beginning with "--" are options, never the address or the port; an option that takes
// a value consumes the next element.
ToolOptions ParseToolOptions(const std::vector<std::string>& args);

// What the command line's address and port may be, as kvnctl takes them: a controller answers at
// 1..F7 (0 is the broadcast), and the ports are COM1..COM10.
inline constexpr unsigned kHighestControllerAddress = 0xF7;
inline constexpr int kHighestPortNumber = 10;

// Why the arguments (ToolOptions::arguments) cannot be used, naming the argument and its range;
// nothing when they can: an address of hexadecimal digits 1..F7, then a port number 1..10.
std::optional<std::string> CommandLineError(const std::vector<std::string>& arguments);

// The address, port and baud rate the window starts with when the command line gives none: those
// of the default parameter file in the current folder, else the start values of a new file.
// Nothing is created.
struct StartDefaults {
  std::uint8_t address;
  int portNumber;
  int baud;
  bool fromFile;  // the file exists and was read
};
StartDefaults ReadStartDefaults();

// Sets the initial values, loads the default parameter file (creating it when missing), then lets
// the first argument set deviceAddress (hexadecimal, low 8 bits) and the second portNumber
// (decimal, limited to 1..10). Unusable arguments are never reported. args: argv after the program
// name, options included.
void InitParameters(LinkState& state, MessageSink& messages, const std::vector<std::string>& args);

}  // namespace kvn
