/*
 * Turns kvnctl's arguments into an `Options` value with CLI11 plus this program's own checks and
 * messages. `ParseOptions` builds a fresh `CommandLine`, whose constructor registers the global
 * options and one subcommand per `kCommands` row. `Parse` moves the command word to the front,
 * hands the reversed list to CLI11 and turns CLI11's help, version and error exceptions into
 * `ParsedOptions` text or errors. `TakeConnection`, then `TakeCommand`, validate the raw texts and
 * copy them into `options_`, stopping at the first problem. `TimeLimit` later derives a run's time
 * limit from the command's table row and the parsed options.
 */
#include "kvnctl/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "app/build_info.h"
#include "app/hex_to_word.h"
#include "hexload/flash_geometry.h"
#include "link/tcp_address.h"
#include "present/journal_text.h"
#include "present/number_text.h"

namespace kvn::cli {
namespace {

// One row per command: the word typed, the enum value, the help summary and the time limit used
// when no option sets one.
struct CommandEntry {
  std::string_view name;
  Command command;
  std::string_view summary;
  double defaultTimeLimit;  // seconds; 0: none, the command always progresses to its end
};

// The constructor adds subcommands in this order and `Subcommand` finds them by a row's index, so
// the table's order and `commands_` must stay in step.
constexpr CommandEntry kCommands[] = {
    {"status", Command::Status, "One status read (or every poll), as the window shows it.", 30},
    {"read", Command::Read, "Read a parameter block and print its fields.", 30},
    {"backup", Command::Backup, "Read the three parameter blocks into a parameter file.", 30},
    {"restore", Command::Restore, "Write a parameter file's blocks, read them back and compare.", 30},
    {"diff", Command::Diff, "Compare two parameter sets (files or the controller) field by field.", 30},
    {"flash", Command::Flash, "Load firmware: write, read back, erase the checksum.", 0},
    {"search", Command::Search, "Find the controller's bus address.", 0},
    {"reboot", Command::Reboot, "Restart the controller (the main menu's command).", 30},
    {"reset-alarms", Command::ResetAlarms, "Reset the controller's alarms (the main menu's command).", 30},
    {"monitor", Command::Monitor, "Print every exchange on the line as it happens, until Ctrl+C.", 0},
    {"stats", Command::Stats, "Poll for a while, then print the link statistics.", 0},
    {"log", Command::Log, "Write every status read to a CSV file (JSON lines with --json).", 0},
    {"journal", Command::Journal, "Print the journal of changes made to controllers, oldest first.", 0},
    {"report", Command::Report, "Read everything and write the commissioning report (HTML, Markdown, JSON, PDF).", 60},
};

// Maps read's argument to a block; a word not in `kBlocks` is rejected in `TakeCommand`.
struct BlockEntry {
  std::string_view name;
  BlockChoice block;
};

constexpr BlockEntry kBlocks[] = {
    {"settings", BlockChoice::Settings},
    {"calibration", BlockChoice::Calibration},
    {"regulation", BlockChoice::Regulation},
    {"version", BlockChoice::Version},
};

// The options of single commands, for the message that names the command that does not take one.
constexpr std::string_view kCommandOptions[] = {"--json", "--watch", "--from", "--force", "--seconds",
                                                 "--interval", "--duration", "--from-page", "--dry-run",
                                                 "--only", "--since", "--format", "--note",
                                                 "--compare"};

// Options whose value may follow as the next argument.
constexpr std::string_view kValueOptions[] = {"--port",     "--baud",      "--address", "--timeout",
                                              "--from",     "--trace",     "--seconds", "--interval",
                                              "--duration", "--from-page", "--only",    "--since",
                                              "--format",   "--note",      "--compare"};

// The longest pause between status reads that log takes, in milliseconds: ten minutes.
constexpr std::int64_t kLongestLogInterval = 600000;

// Controllers answer at 1..F7; 0 is the broadcast address, which no controller answers.
constexpr unsigned kHighestControllerAddress = 0xF7;

// Shown below the program's own help text.
constexpr std::string_view kFooter =
    "Options may stand before or after the command; each command has its own --help.\n\n"
    "Defaults: --port COM1 --baud 19200 --address 70.\n\n"
    "Exit codes: 0 success, 1 wrong answer or verify failed, 2 usage or file error,\n"
    "3 no answer or port unavailable, 130 interrupted.";

// Linear search; nullptr for any word that is not a command, such as a file name met in
// `CommandFirst`.
const CommandEntry* FindCommand(std::string_view name) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [name](const CommandEntry& entry) { return entry.name == name; });
  return found != std::end(kCommands) ? found : nullptr;
}

// No end check: every `Command` value must have a row in `kCommands`, or this dereferences the end
// iterator.
const CommandEntry& EntryOf(Command command) {
  return *std::find_if(std::begin(kCommands), std::end(kCommands),
                       [command](const CommandEntry& entry) { return entry.command == command; });
}

// ASCII only, independent of the locale.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// One to four hexadecimal digits, with or without 0x; the whole value, never cut to 8 bits.
std::optional<unsigned> ParseHexNumber(std::string_view text) {
  // The prefix goes before the digits are counted, so "0x0070" is four digits and accepted.
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  // Four digits at most keep the value within 16 bits; a bare "0x" leaves nothing and is rejected.
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), IsHexDigit))
    return std::nullopt;
  // "1FF" gives 511 here, so the callers' range checks see the real value and not a truncated FF.
  return HexToWord(text);
}

// "COM" and a number from 1: the port of that number. Anything else is a device path.
std::optional<int> ComPortNumber(std::string_view text) {
  // Six digits keep the number within an int.
  constexpr std::size_t kMaxDigits = 6;
  // Case-sensitive: "com3" is taken as a device path.
  if (!text.starts_with("COM")) return std::nullopt;
  const std::string_view digits = text.substr(3);
  // A leading zero, as in "COM0" or "COM01", also makes the text a device path, so numbers start
  // at 1.
  if (digits.empty() || digits.size() > kMaxDigits || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // "COM12" gives 12.
  return static_cast<int>(ParseDecimalInteger(digits));
}

// A decimal number with "." whatever the locale, the whole argument.
std::optional<double> ParseSeconds(std::string_view text) {
  double seconds = 0;
  // `from_chars` ignores the locale, so "1,5" stops at the comma, fails the end check and is
  // refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Negative, infinite and NaN values are refused; 0 passes, and the callers decide what 0 means.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0)
    return std::nullopt;
  return seconds;
}

// The option's name without an "=value".
std::string_view OptionName(std::string_view argument) { return argument.substr(0, argument.find('=')); }

// The command moves to the front, so that the options may stand before or after it: inside the
// command the program's own options still reach the program.
std::vector<std::string> CommandFirst(const std::vector<std::string_view>& arguments) {
  // Copies are made because the rotation reorders the list.
  std::vector<std::string> ordered(arguments.begin(), arguments.end());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const std::string& argument = ordered[i];
    // Only an exact match skips the next argument: "--port=COM3" is one argument and needs no
    // skip.
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), argument) != std::end(kValueOptions)) {
      ++i;
    } else if (!argument.starts_with("-")) {
      if (FindCommand(argument) != nullptr)
        std::rotate(ordered.begin(), ordered.begin() + i, ordered.begin() + i + 1);
      // The scan ends at the first non-option word; if it is not a command, the order stays and
      // CLI11 reports it.
      break;
    }
  }
  return ordered;
}

// An option's text, and whether it was given at all.
struct TextOption {
  // Receives the option's text; empty both when absent and when given as "--port=".
  std::string value;
  CLI::Option* option = nullptr;

  // `option` is set in the constructor for every `TextOption` member, so this never sees nullptr
  // after construction.
  std::optional<std::string> Given() const {
    // Tells "--port=" (an empty value) from no --port at all, so the callers can refuse an empty
    // value.
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
  }
};

class CommandLine {
 public:
  // Builds the whole option tree once; the member variables below receive the values during
  // `Parse`.
  CommandLine() {
    app_.set_help_flag("-h,--help", "Show this text and exit.");
    // Options are "--name" on every system: on Windows a path such as "/tmp/x.sav" stays a path.
    app_.allow_windows_style_options(false);
    // What no command takes is reported in this program's words, after the parse.
    app_.allow_extras();
    // Options a command does not know pass up to the program, so "status --port COM3" still sets
    // the port.
    app_.fallthrough();
    // Zero or one command; having none is reported by `TakeCommand` as "no command given".
    app_.require_subcommand(0, 1);
    // A repeated option keeps its last value, e.g. "--baud 9600 --baud 19200" gives 19200.
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    for (const CommandEntry& entry : kCommands) {
      // Pushed in table order, which `Subcommand` relies on.
      CLI::App* command = app_.add_subcommand(std::string(entry.name), std::string(entry.summary));
      command->set_help_flag("-h,--help", "Show this command's help and exit.");
      command->allow_windows_style_options(false);
      commands_.push_back(command);
    }
    // Set after the commands, which would inherit them.
    app_.description("The KVN5412-27ds controller from the command line, on the same engine as the window.");
    app_.set_version_flag("--version", "kvnctl " + std::string(kToolVersion), "Show the version and exit.");
    app_.set_help_all_flag("--help-all", "Show this text with every command's help and exit.");
    app_.footer(std::string(kFooter));

    // Only the texts are stored here; `TakeConnection` checks them after the parse.
    port_.option = app_.add_option("--port", port_.value,
                                   "COMn, the n-th serial port as the window numbers them, a device path, or "
                                   "rtutcp://HOST:PORT or rfc2217://HOST:PORT for a serial device server")
                       ->option_text("COMn|DEVICE");
    baud_.option =
        app_.add_option("--baud", baud_.value, "line speed, 9600 or 19200 (8N1)")->option_text("9600|19200");
    address_.option =
        app_.add_option("--address", address_.value, "the controller's bus address in hexadecimal, 1 to F7")
            ->option_text("HEX");
    timeout_.option = app_.add_option("--timeout", timeout_.value,
                                      "time limit of the whole run, \".\" as decimal separator; 0: none")
                          ->option_text("SECONDS");
    trace_.option = app_.add_option("--trace", trace_.value,
                                    "save every exchange of the run as a capture file (pcap) for Wireshark")
                        ->option_text("FILE.pcap");

    // Several commands bind the same `json_`, which works because at most one command is chosen
    // per run.
    CLI::App* status = Subcommand(Command::Status);
    status->add_flag("--json", json_, "print JSON (one line per poll under --watch)");
    status->add_flag("--watch", watch_, "print again at every status poll until Ctrl+C");
    // Every command argument lands in the shared `argument_`; `TakeCommand` decides whether it is
    // a block or a file.
    AddArgument(Command::Read, "BLOCK", "settings, calibration, regulation or version");
    Subcommand(Command::Read)->add_flag("--json", json_, "print JSON");
    AddArgument(Command::Backup, "FILE.sav", "the parameter file to write");
    AddArgument(Command::Restore, "FILE.sav", "the parameter file to write from");
    CLI::App* restore = Subcommand(Command::Restore);
    restore->add_flag("--force", force_, "write a parameter set that fails the plausibility check");
    restore->add_flag("--dry-run", dryRun_,
                      "print the fields that differ from the controller's and write nothing");
    // --only collects every value given, overriding the take-last default set above.
    only_.option = restore
                       ->add_option("--only", only_.values,
                                    "write only these fields: a page (\"Калибровка\"), a group, a field's label "
                                    "or key (settings.lossTime, calibration.channels[0]); the controller keeps "
                                    "the rest")
                       ->option_text("PAGE|FIELD...")
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::App* diff = Subcommand(Command::Diff);
    // diff's two required arguments; `TakeCommand` refuses "controller" on both sides.
    diff->add_option("A", sides_[0], "a parameter file, or \"controller\" for the controller's blocks")
        ->required()
        ->type_name("");
    diff->add_option("B", sides_[1], "the parameter file (or \"controller\") to compare it with")
        ->required()
        ->type_name("");
    diff->add_flag("--json", json_, "print JSON");
    AddArgument(Command::Flash, "FILE.hex", "the firmware to load");
    // Stored as text and checked against `kFlashPages` in `TakeCommand`.
    fromPage_.option = Subcommand(Command::Flash)
                           ->add_option("--from-page", fromPage_.value,
                                        "start writing at this image page, 0 to 57, as a failed load names it; "
                                        "the read-back covers every page (default 0)")
                           ->option_text("N");
    from_.option = Subcommand(Command::Search)
                       ->add_option("--from", from_.value,
                                    "the first address to probe, hexadecimal (default: --address)")
                       ->option_text("HEX");
    Subcommand(Command::Monitor)->add_flag("--json", json_, "print one JSON object per exchange and for the statistics");
    Subcommand(Command::Stats)->add_flag("--json", json_, "print the statistics as JSON");
    // --seconds is refused at 0, unlike --timeout and --duration.
    seconds_.option = Subcommand(Command::Stats)
                          ->add_option("--seconds", seconds_.value,
                                       "how long to poll, \".\" as decimal separator (default 10)")
                          ->option_text("SECONDS");
    CLI::App* log = Subcommand(Command::Log);
    AddArgument(Command::Log, "FILE", "the log file, created or emptied");
    log->add_flag("--json", json_, "write JSON lines instead of CSV");
    interval_.option = log->add_option("--interval", interval_.value,
                                       "pause between status reads in ms, rounded to 10 ms (default 250)")
                           ->option_text("MS");
    duration_.option =
        log->add_option("--duration", duration_.value, "stop after this many seconds (default: at Ctrl+C)")
            ->option_text("S");
    CLI::App* journal = Subcommand(Command::Journal);
    journal->add_flag("--json", json_, "print the records as they stand in the journal, one JSON object a line");
    since_.option = journal->add_option("--since", since_.value, "only records from this local date on")
                        ->option_text("YYYY-MM-DD");
    CLI::App* report = Subcommand(Command::Report);
    AddArgument(Command::Report, "FILE", "the report to write, replaced if it exists");
    format_.option = report->add_option("--format", format_.value,
                                        "html, md, json or pdf (default: by FILE's extension)")
                         ->option_text("FORMAT");
    note_.option = report->add_option("--note", note_.value,
                                      "free text for the report's header: the object, the engineer")
                       ->option_text("TEXT");
    compare_.option = report->add_option("--compare", compare_.value,
                                         "also compare the controller's blocks with this parameter file")
                          ->option_text("REF.sav");
  }

  // Returns options on success, help or version text, or an error message; exactly one of the
  // three is filled.
  ParsedOptions Parse(const std::vector<std::string_view>& arguments) {
    // The command goes first so CLI11 sees the global options inside the command and hands them
    // up.
    std::vector<std::string> reversed = CommandFirst(arguments);
    // CLI11's vector overload of `parse` consumes its arguments from the back, so the list must be
    // reversed.
    std::reverse(reversed.begin(), reversed.end());
    try {
      app_.parse(std::move(reversed));
    } catch (const CLI::CallForHelp&) {
      // A command's --help shows that command's text, otherwise the program's.
      return Text(HelpOf(app_.get_subcommands()));
    } catch (const CLI::CallForAllHelp&) {
      return Text(app_.help("", CLI::AppFormatMode::All));
    } catch (const CLI::CallForVersion&) {
      return Text(app_.version() + "\n");
    } catch (const CLI::RequiredError& error) {
      // Only the commands' arguments are required.
      const std::vector<CLI::App*> chosen = app_.get_subcommands();
      // Only commands' arguments are required, so CLI11's message is replaced by one naming the
      // command.
      if (chosen.empty()) return Error(error.what());
      if (chosen.front()->get_name() == "diff") return Error("diff takes two arguments");
      return Error(chosen.front()->get_name() + " takes one argument");
    } catch (const CLI::ParseError& error) {
      return Error(error.what());
    }
    // Connection options are checked first, so a bad --port is reported before a bad command
    // argument.
    if (std::string problem = TakeConnection(); !problem.empty()) return Error(problem);
    if (std::string problem = TakeCommand(); !problem.empty()) return Error(problem);
    // `main` prints the error if any, else prints the text when no options came back.
    return {options_, {}, {}};
  }

 private:
  // The command's one argument, which it cannot do without.
  void AddArgument(Command command, const std::string& name, const std::string& description) {
    // An empty type name keeps CLI11 from adding a type to the help line.
    Subcommand(command)->add_option(name, argument_, description)->required()->type_name("");
  }

  CLI::App* Subcommand(Command command) {
    // The row's index in `kCommands` is the subcommand's index in `commands_`.
    return commands_[static_cast<std::size_t>(&EntryOf(command) - std::begin(kCommands))];
  }

  std::string HelpOf(const std::vector<CLI::App*>& chosen) const {
    // The command's help names the program, so its usage line reads "kvnctl COMMAND".
    return chosen.empty() ? app_.help() : chosen.front()->help(app_.get_name());
  }

  // Commands with exactly one argument; diff takes two and is handled apart.
  static bool TakesArgument(const CommandEntry& entry) {
    return entry.command == Command::Read || entry.command == Command::Backup ||
           entry.command == Command::Restore || entry.command == Command::Flash ||
           entry.command == Command::Log || entry.command == Command::Report;
  }

  // No options and no error: `main` prints this text and exits with success.
  static ParsedOptions Text(std::string text) { return {std::nullopt, std::move(text), {}}; }
  static ParsedOptions Error(std::string error) { return {std::nullopt, {}, std::move(error)}; }

  // Copies only options that were given, so the rest keep the defaults of `Options`; returns the
  // first problem or an empty string.
  std::string TakeConnection() {
    if (const auto port = port_.Given()) {
      if (port->empty()) return "--port needs COMn or a device path";
      // Host addresses are parsed only to refuse a malformed one early; the port keeps its text.
      if (IsTcpDeviceName(*port)) {
        if (const TcpAddressParse parsed = ParseTcpAddress(*port); !parsed.address)
          return "--port " + *port + ": " + parsed.error;
      }
      options_.port = *port;
      // "COM7" gives port 7 and no device; "/dev/ttyUSB0" gives port 1 with that path, which
      // `main` then names as COM1.
      const std::optional<int> number = ComPortNumber(*port);
      options_.portNumber = number.value_or(1);
      options_.portDevice = number ? std::string() : *port;
    }
    if (const auto baud = baud_.Given()) {
      if (*baud != "9600" && *baud != "19200") return "--baud must be 9600 or 19200";
      // 9600 is index 0 and 19200 is index 1.
      options_.baudIndex = *baud == "9600" ? 0 : 1;
    }
    if (const auto text = address_.Given()) {
      const std::optional<unsigned> address = ParseHexNumber(*text);
      // "70" and "0x70" both give 0x70; "F8" gives 248 and is refused below; "0x1FF" is refused
      // too, being checked untruncated.
      if (!address) return "--address needs a hexadecimal address such as 70 or 0x70";
      if (*address == 0)
        return "--address 0 is the broadcast address, which no controller answers; give 1 to F7";
      if (*address > kHighestControllerAddress)
        return "--address " + *text + " is above F7, the highest controller address";
      options_.address = static_cast<std::uint8_t>(*address);
    }
    if (const auto timeout = timeout_.Given()) {
      // 0 is accepted here; `TimeLimit` turns it into no limit.
      options_.timeoutSeconds = ParseSeconds(*timeout);
      if (!options_.timeoutSeconds) return "--timeout needs a number of seconds, 0 or more";
    }
    if (const auto trace = trace_.Given()) {
      if (trace->empty()) return "--trace needs a file name";
      options_.trace = *trace;
    }
    return {};
  }

  std::string TakeCommand() {
    // With `allow_extras`, every argument that no option or positional took ends up here, across
    // the chosen command too.
    const std::vector<std::string> extras = app_.remaining(true);
    const std::vector<CLI::App*> chosen = app_.get_subcommands();
    if (chosen.empty()) {
      if (extras.empty()) return "no command given";
      // The first leftover decides the message: "-x" is an unknown option, "foo" an unknown
      // command.
      return (extras.front().starts_with("-") ? "unknown option " : "unknown command ") + extras.front();
    }
    // Never nullptr: subcommand names come from `kCommands`.
    const CommandEntry& entry = *FindCommand(chosen.front()->get_name());
    options_.command = entry.command;
    // Any leftover is an error even when everything else parsed.
    if (!extras.empty()) return ExtraProblem(entry, extras.front());

    if (entry.command == Command::Read) {
      const auto found = std::find_if(std::begin(kBlocks), std::end(kBlocks),
                                      [this](const BlockEntry& block) { return block.name == argument_; });
      if (found == std::end(kBlocks)) return "read takes settings, calibration, regulation or version";
      options_.block = found->block;
    } else if (TakesArgument(entry)) {
      options_.file = argument_;
    }
    // Unlike --address, --from may go up to FF; "100" gives 256 and is refused.
    if (const auto text = from_.Given()) {
      const std::optional<unsigned> from = ParseHexNumber(*text);
      if (!from) return "--from needs a hexadecimal address such as 70 or 0x70";
      if (*from > 0xFF) return "--from " + *text + " is above FF, the highest bus address";
      options_.from = static_cast<std::uint8_t>(*from);
    }
    if (const auto text = fromPage_.Given()) {
      // At most two digits, so "007" and "-1" are refused before parsing.
      const bool digits = !text->empty() && text->size() <= 2 &&
                          std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
      const std::int64_t page = digits ? ParseDecimalInteger(*text) : -1;
      // Anything not below `kFlashPages` is refused.
      if (page < 0 || page >= kFlashPages) return "--from-page needs an image page, 0 to 57";
      options_.fromPage = static_cast<int>(page);
    }
    if (const auto text = seconds_.Given()) {
      const std::optional<double> seconds = ParseSeconds(*text);
      if (!seconds || *seconds <= 0) return "--seconds needs a number of seconds above 0";
      options_.statsSeconds = *seconds;
    }
    if (const auto text = interval_.Given()) {
      // Digits only: no sign and no decimal point.
      const bool digits = !text->empty() && std::all_of(text->begin(), text->end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      const std::int64_t ms = digits ? ParseDecimalInteger(*text) : -1;
      // "250" passes; "600001" is over the ten-minute limit.
      if (ms < 0 || ms > kLongestLogInterval)
        return "--interval needs a whole number of milliseconds, 0 to " + std::to_string(kLongestLogInterval);
      options_.intervalMs = static_cast<int>(ms);
    }
    if (const auto text = duration_.Given()) {
      // 0 is accepted; `TimeLimit` then returns no limit, so the log runs until Ctrl+C.
      options_.durationSeconds = ParseSeconds(*text);
      if (!options_.durationSeconds) return "--duration needs a number of seconds, 0 or more";
    }
    if (const auto text = since_.Given()) {
      // Only the format is checked here; the date is kept as text.
      if (!IsJournalDate(*text)) return "--since needs a date such as 2026-12-17";
      options_.since = *text;
    }
    if (entry.command == Command::Report) {
      if (std::string problem = TakeReportFormat(); !problem.empty()) return problem;
    }
    // Copied for every command; only the chosen command could have set them.
    options_.json = json_;
    options_.watch = watch_;
    options_.force = force_;
    options_.dryRun = dryRun_;
    // "--only=" gives an empty value, which is refused like a missing one.
    if (only_.option->count() > 0) {
      if (only_.values.empty() || std::any_of(only_.values.begin(), only_.values.end(),
                                              [](const std::string& value) { return value.empty(); }))
        return "--only needs a page, group or field";
      options_.only = only_.values;
    }
    if (entry.command == Command::Diff) {
      options_.sides = {sides_[0], sides_[1]};
      // One side may be "controller"; both at once is refused.
      if (sides_[0] == kControllerSide && sides_[1] == kControllerSide)
        return "diff compares the controller with a file, or two files";
    }
    return {};
  }

  // --format, else the file's extension.
  std::string TakeReportFormat() {
    // --format wins over the extension: "out.pdf --format md" writes Markdown.
    if (const auto text = format_.Given()) {
      const std::optional<ReportFormat> format = ReportFormatNamed(*text);
      if (!format) return "--format needs html, md, json or pdf";
      options_.reportFormat = *format;
    } else if (const std::optional<ReportFormat> format = ReportFormatOfPath(options_.file)) {
      options_.reportFormat = *format;
    } else {
      return "report " + options_.file + ": no --format and no .html, .md, .json or .pdf extension";
    }
    if (const auto text = note_.Given()) options_.note = *text;
    if (const auto text = compare_.Given()) {
      // "--compare=" is refused instead of reading an empty path.
      if (text->empty()) return "--compare needs a parameter file";
      options_.compareFile = *text;
    }
    return {};
  }

  // An argument the command has no place for: a second argument, another command's option, or an
  // option nobody knows.
  static std::string ExtraProblem(const CommandEntry& entry, std::string_view extra) {
    const std::string name(entry.name);
    if (!extra.starts_with("-")) {
      if (entry.command == Command::Diff) return name + " takes two arguments";
      return name + (TakesArgument(entry) ? " takes one argument" : " takes no argument");
    }
    // The "=value" part is dropped so "--json=1" still matches "--json" in the list.
    const std::string_view option = OptionName(extra);
    if (std::find(std::begin(kCommandOptions), std::end(kCommandOptions), option) !=
        std::end(kCommandOptions))
      return name + " does not take " + std::string(option);
    return "unknown option " + std::string(option);
  }

  // The program's name is "kvnctl"; its description is set in the constructor.
  CLI::App app_{"", "kvnctl"};
  std::vector<CLI::App*> commands_;
  TextOption port_, baud_, address_, timeout_, from_, trace_, seconds_, interval_, duration_, fromPage_, since_,
      format_, note_, compare_;
  std::string argument_;  // the command's argument: read's block, the file of the others
  bool json_ = false;
  bool watch_ = false;
  bool force_ = false;
  bool dryRun_ = false;
  struct {
    std::vector<std::string> values;
    CLI::Option* option = nullptr;
  } only_;
  std::string sides_[2];  // diff's two arguments
  // Starts with the defaults of `Options`; the Take methods overwrite only what was given.
  Options options_;
};

}  // namespace

// A new `CommandLine` per call, since the CLI11 app keeps what it parsed.
ParsedOptions ParseOptions(const std::vector<std::string_view>& arguments) {
  return CommandLine().Parse(arguments);
}

std::optional<std::chrono::steady_clock::duration> TimeLimit(const Options& options) {
  // Precedence runs down the lines, the last that applies wins: "stats --seconds 5 --timeout 2"
  // gives 2 s, and report alone gives its table default of 60 s.
  double seconds = EntryOf(options.command).defaultTimeLimit;
  // Later lines still override this: "status --watch --timeout 10" stops after 10 s.
  if (options.watch) seconds = 0;  // a watch runs until Ctrl+C
  if (options.command == Command::Stats) seconds = options.statsSeconds;
  if (options.durationSeconds) seconds = *options.durationSeconds;
  if (options.timeoutSeconds) seconds = *options.timeoutSeconds;
  // Zero or less means no limit; so does --timeout 0 or --duration 0.
  if (seconds <= 0) return std::nullopt;
  // The fractional seconds carry over: 1.5 becomes 1500 ms in the clock's ticks.
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace kvn::cli
