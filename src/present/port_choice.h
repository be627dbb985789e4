// The port dialog's rules: which ports it lists and how, which one it selects, and when the
// main window restarts the engine on the choice.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace kvn {

inline constexpr int kFirstListedPort = 1;
inline constexpr int kLastListedPort = 9;

// The main window's message when the engine thread cannot be started again on a new choice.
inline constexpr const char* kThreadFailedText = "Невозможно создать параллельный поток!";

// The baud rate list; the index of an item is the baudIndex it stands for.
inline constexpr std::array<const char*, 2> kBaudTexts = {"9600", "19200"};

// COM1..COM9 of the ports present, in rising number; higher numbers are never listed.
std::vector<PortInfo> ListedPorts(const std::vector<PortInfo>& present);
// One line of the port list: the port and the device it maps to, "COM1 — /dev/ttyUSB0".
std::string PortListLine(const PortInfo& port);
// The row to select: the port in use, else the first row; -1 when the list is empty.
int SelectedPortRow(const std::vector<PortInfo>& listed, int portNumber);
// The row of the rate the engine uses for a baud index: 0 is 9600, any other value 19200 (a
// parameter file may hold any number there).
int SelectedBaudRow(int baudIndex);

// What the dialog hands back on OK.
struct LinkChoice {
  int port;
  int baudIndex;
};

// The engine restarts only when the choice differs from the settings in use: an engine that
// failed to open the same port is not started again.
bool ChoiceChangesLink(const LinkChoice& choice, int portNumber, int baudIndex);

}  // namespace kvn
