// kvnctl's command line: the connection options, one command and its arguments.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_forms.h"

namespace kvn::cli {

enum class Command { Status, Read, Backup, Restore, Diff, Flash, Search, Reboot, ResetAlarms, Monitor, Stats, Log,
                     Journal, Report };

enum class BlockChoice { Settings, Calibration, Regulation, Version };

// diff's name for the controller's blocks in place of a file.
inline constexpr std::string_view kControllerSide = "controller";

struct Options {
  std::string port = "COM1";  // as given: "COMn" or a device path
  int portNumber = 1;
  std::string portDevice;  // set when the port was given as a device path
  int baudIndex = 1;       // 0 = 9600, 1 = 19200
  std::uint8_t address = 0x70;
  std::optional<double> timeoutSeconds;  // --timeout as given; 0 turns the limit off
  Command command = Command::Status;
  BlockChoice block = BlockChoice::Settings;  // read
  std::string file;                           // backup, restore, flash, log, report
  std::optional<std::uint8_t> from;           // search
  int fromPage = 0;                           // flash: the image page writing starts at
  bool json = false;
  bool watch = false;
  bool force = false;  // restore: write a parameter set that fails the plausibility check
  bool dryRun = false;  // restore: print the comparison it would act on, write nothing
  std::vector<std::string> only;  // restore: the pages, groups, fields or keys to write alone
  std::vector<std::string> sides;  // diff: two parameter files, or kControllerSide
  double statsSeconds = 10;  // stats: how long to poll
  std::string trace;  // a capture file of every exchange the run performs; empty: none
  std::optional<int> intervalMs;          // log: the pause between status reads
  std::optional<double> durationSeconds;  // log: how long to log; none: until Ctrl+C
  std::string since;  // journal: the first local date shown, "YYYY-MM-DD"; empty: all
  ReportFormat reportFormat = ReportFormat::Html;  // report: --format, else by the file's extension
  std::string note;                                // report: the free text of its header
  std::string compareFile;  // report: a parameter file to compare the controller's blocks with; empty: none
};

// What the command line asks for: a run with its options, a text to print (--help, --version),
// or a usage error.
struct ParsedOptions {
  std::optional<Options> options;
  std::string text;   // for stdout; the program ends with success after it
  std::string error;  // one line, without the program's name
};

ParsedOptions ParseOptions(const std::vector<std::string_view>& arguments);

// How long the run may take: --timeout, else the command's default; none means no limit.
std::optional<std::chrono::steady_clock::duration> TimeLimit(const Options& options);

}  // namespace kvn::cli
