/*
 * Tests kvnctl's ParseOptions: options shared by every command and options owned by one, argument
 * counts, address and number ranges, the exact one-line usage errors, the help and version texts,
 * and TimeLimit's default per command. A ParsedOptions holds options on success; otherwise it
 * holds either an error or, for help and version, a text to print. Accepted fails the test when
 * parsing fails but returns default Options, so later checks still run.
 */
#include "kvnctl/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvn::cli {
namespace {

ParsedOptions Parse(const std::vector<std::string_view>& arguments) { return ParseOptions(arguments); }

// value_or lets the test go on with default Options after a failed parse; the failure itself is
// already recorded.
Options Accepted(const std::vector<std::string_view>& arguments) {
  const ParsedOptions parsed = Parse(arguments);
  EXPECT_TRUE(parsed.options) << parsed.error;
  return parsed.options.value_or(Options{});
}

TEST(Options, ConnectionOptionsStandBeforeOrAfterTheCommand) {
  const Options before =
      Accepted({"--port", "/dev/ttyUSB0", "--baud", "9600", "--timeout", "1.5", "status", "--json"});
  EXPECT_EQ(before.command, Command::Status);
  EXPECT_EQ(before.portDevice, "/dev/ttyUSB0");
  EXPECT_EQ(before.portNumber, 1);
  EXPECT_EQ(before.baudIndex, 0);
  EXPECT_EQ(before.timeoutSeconds, 1.5);
  EXPECT_TRUE(before.json);

  // The command's own options before it, and a value that is also a command's name.
  const Options after = Accepted({"--watch", "status", "--port", "COM3", "--address=2f"});
  EXPECT_TRUE(after.watch);
  // A COMn name fills port and sets portNumber to n, leaving portDevice empty.
  EXPECT_EQ(after.port, "COM3");
  EXPECT_EQ(after.portNumber, 3);
  EXPECT_TRUE(after.portDevice.empty());
  EXPECT_EQ(after.address, 0x2F);
  // An option's value is taken before command names are looked for: "reboot" is the port, backup
  // is the command and status is its file.
  EXPECT_EQ(Accepted({"--port", "reboot", "backup", "status"}).file, "status");
  EXPECT_EQ(Accepted({"--port", "reboot", "backup", "status"}).portDevice, "reboot");

  // Without options: port COM1, baud index 1, address 0x70 and no timeout.
  const Options defaults = Accepted({"reboot"});
  EXPECT_EQ(defaults.command, Command::Reboot);
  EXPECT_EQ(defaults.port, "COM1");
  EXPECT_EQ(defaults.baudIndex, 1);
  EXPECT_EQ(defaults.address, 0x70);
  EXPECT_FALSE(defaults.timeoutSeconds);
}

TEST(Options, EachCommandTakesItsArgumentAndOptions) {
  EXPECT_EQ(Accepted({"read", "regulation", "--json"}).block, BlockChoice::Regulation);
  EXPECT_EQ(Accepted({"backup", "station 7.sav"}).file, "station 7.sav");
  EXPECT_EQ(Accepted({"flash", "firmware.hex"}).command, Command::Flash);
  // Without --from-page, flashing starts at page 0.
  EXPECT_EQ(Accepted({"flash", "firmware.hex"}).fromPage, 0);
  EXPECT_EQ(Accepted({"flash", "--from-page", "57", "firmware.hex"}).fromPage, 57);
  EXPECT_EQ(Accepted({"search", "--from", "0xFD"}).from, 0xFD);
  EXPECT_FALSE(Accepted({"search"}).from);
  EXPECT_EQ(Accepted({"reset-alarms"}).command, Command::ResetAlarms);

  const Options restore = Accepted({"restore", "station7.sav"});
  EXPECT_EQ(restore.command, Command::Restore);
  EXPECT_FALSE(restore.force);
  EXPECT_TRUE(Accepted({"restore", "--force", "station7.sav"}).force);
  // Words after --only are collected up to the next option, non-ASCII names included, and
  // --dry-run is still recognised after them.
  const Options chosen = Accepted({"restore", "s.sav", "--only", "settings.lossTime", "Калибровка", "--dry-run"});
  EXPECT_EQ(chosen.file, "s.sav");
  EXPECT_EQ(chosen.only, (std::vector<std::string>{"settings.lossTime", "Калибровка"}));
  EXPECT_TRUE(chosen.dryRun);
  // A repeated --only adds to the list instead of replacing it.
  EXPECT_EQ(Accepted({"restore", "--only", "a", "--only", "b", "s.sav"}).only, (std::vector<std::string>{"a", "b"}));
  const Options diff = Accepted({"diff", "controller", "b.sav", "--json"});
  EXPECT_EQ(diff.command, Command::Diff);
  // The two sides are kept in the order given.
  EXPECT_EQ(diff.sides, (std::vector<std::string>{"controller", "b.sav"}));
  EXPECT_TRUE(diff.json);

  EXPECT_TRUE(Accepted({"monitor", "--json"}).json);
  EXPECT_EQ(Accepted({"stats", "--seconds", "2.5"}).statsSeconds, 2.5);
  EXPECT_TRUE(Accepted({"monitor"}).trace.empty());
  // --trace is everybody's: before or after any command.
  EXPECT_EQ(Accepted({"--trace", "run.pcap", "flash", "f.hex"}).trace, "run.pcap");
  const Options traced = Accepted({"backup", "--trace=b.pcap", "f.sav"});
  EXPECT_EQ(traced.trace, "b.pcap");
  EXPECT_EQ(traced.file, "f.sav");
}

// A controller answers at 1..F7: the broadcast address and anything above F7 are refused, and a
// longer number is never cut to its low 8 bits.
TEST(Options, AddressIsAControllersAddressAsGiven) {
  const std::pair<std::string_view, int> accepted[] = {
      {"70", 0x70}, {"0x2F", 0x2F}, {"1", 1}, {"F7", 0xF7}, {"00f7", 0xF7}};
  for (const auto& [text, address] : accepted)
    EXPECT_EQ(Accepted({"--address", text, "status"}).address, address) << text;

  // A zero address is named 0 whatever its form, and values above F7 are named as given, such as
  // "0x0170", rather than cut to their low 8 bits.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"0", "--address 0 is the broadcast address"},
      {"0x00", "--address 0 is the broadcast address"},
      {"F8", "--address F8 is above F7"},
      {"170", "--address 170 is above F7"},
      {"0x0170", "--address 0x0170 is above F7"},
      {"7G", "needs a hexadecimal address"},
      {"12345", "needs a hexadecimal address"},
      {"", "needs a hexadecimal address"},
  };
  for (const auto& [text, message] : refused) {
    const ParsedOptions parsed = Parse({"--address", text, "status"});
    EXPECT_FALSE(parsed.options) << text;
    EXPECT_NE(parsed.error.find(message), std::string::npos) << text << ": " << parsed.error;
  }
  // --from for search allows addresses up to FF.
  EXPECT_NE(Parse({"search", "--from", "170"}).error.find("--from 170 is above FF"), std::string::npos);
}

TEST(Options, UsageErrorsAreOneLineInTheProgramsWords) {
  // Each message must match the whole error, which shows the error is one line with nothing added.
  const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
      {{}, "no command given"},
      {{"--port", "COM2"}, "no command given"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"--bogus", "status"}, "unknown option --bogus"},
      {{"--baud", "4800", "status"}, "--baud must be 9600 or 19200"},
      {{"--timeout", "-1", "status"}, "--timeout needs a number of seconds, 0 or more"},
      {{"--timeout", "1,5", "status"}, "--timeout needs a number of seconds, 0 or more"},
      {{"--port", "", "status"}, "--port needs COMn or a device path"},
      {{"--port", "rtutcp://10.0.0.7", "status"}, "--port rtutcp://10.0.0.7: no :PORT after the host"},
      {{"--port", "rtutcp://::1:4001", "status"},
       "--port rtutcp://::1:4001: an IPv6 address goes in brackets: rtutcp://[::1]:PORT"},
      {{"--port", "rfc2217://10.0.0.7", "status"}, "--port rfc2217://10.0.0.7: no :PORT after the host"},
      {{"status", "--from", "70"}, "status does not take --from"},
      {{"status", "--from-page", "3"}, "status does not take --from-page"},
      {{"flash", "f.hex", "--from-page", "58"}, "--from-page needs an image page, 0 to 57"},
      {{"flash", "f.hex", "--from-page", "-1"}, "--from-page needs an image page, 0 to 57"},
      {{"flash", "f.hex", "--from-page", "0x3"}, "--from-page needs an image page, 0 to 57"},
      {{"backup", "copy.sav", "--json"}, "backup does not take --json"},
      {{"status", "--force"}, "status does not take --force"},
      {{"read", "everything"}, "read takes settings, calibration, regulation or version"},
      {{"read"}, "read takes one argument"},
      {{"backup"}, "backup takes one argument"},
      {{"restore", "a.sav", "b.sav"}, "restore takes one argument"},
      {{"reboot", "now"}, "reboot takes no argument"},
      {{"status", "reboot"}, "status takes no argument"},
      {{"monitor", "--seconds", "3"}, "monitor does not take --seconds"},
      {{"stats", "--seconds", "0"}, "--seconds needs a number of seconds above 0"},
      {{"stats", "--seconds", "1,5"}, "--seconds needs a number of seconds above 0"},
      {{"--trace", "", "status"}, "--trace needs a file name"},
      {{"log"}, "log takes one argument"},
      {{"status", "--interval", "100"}, "status does not take --interval"},
      {{"log", "a.csv", "--interval", "-5"}, "--interval needs a whole number of milliseconds, 0 to 600000"},
      {{"log", "a.csv", "--interval", "2.5"}, "--interval needs a whole number of milliseconds, 0 to 600000"},
      {{"log", "a.csv", "--interval", "600001"}, "--interval needs a whole number of milliseconds, 0 to 600000"},
      {{"log", "a.csv", "--duration", "1,5"}, "--duration needs a number of seconds, 0 or more"},
      {{"diff", "a.sav"}, "diff takes two arguments"},
      {{"diff", "a.sav", "b.sav", "c.sav"}, "diff takes two arguments"},
      {{"diff"}, "diff takes two arguments"},
      {{"diff", "controller", "controller"}, "diff compares the controller with a file, or two files"},
      {{"diff", "a.sav", "b.sav", "--only", "x"}, "diff does not take --only"},
      {{"backup", "a.sav", "--dry-run"}, "backup does not take --dry-run"},
      {{"restore", "a.sav", "--only", ""}, "--only needs a page, group or field"},
      {{"report"}, "report takes one argument"},
      {{"report", "station.txt"}, "report station.txt: no --format and no .html, .md, .json or .pdf extension"},
      {{"report", "station.html", "--format", "docx"}, "--format needs html, md, json or pdf"},
      {{"status", "--note", "x"}, "status does not take --note"},
      {{"report", "x.html", "--compare", ""}, "--compare needs a parameter file"},
      {{"diff", "a.sav", "b.sav", "--compare", "c.sav"}, "diff does not take --compare"},
  };
  for (const auto& [arguments, message] : cases) {
    const ParsedOptions parsed = Parse(arguments);
    EXPECT_FALSE(parsed.options) << message;
    EXPECT_EQ(parsed.error, message);
  }
  // What the parser itself finds is passed on on one line as well.
  const ParsedOptions missing = Parse({"status", "--port"});
  EXPECT_FALSE(missing.options);
  EXPECT_NE(missing.error.find("--port"), std::string::npos) << missing.error;
  EXPECT_EQ(missing.error.find('\n'), std::string::npos) << missing.error;
}

TEST(Options, HelpAndVersionAreTextsToPrint) {
  // --version gives no options and no error, only the text to print.
  const ParsedOptions version = Parse({"--version"});
  EXPECT_FALSE(version.options);
  EXPECT_EQ(version.text, "kvnctl 1.3\n");

  const ParsedOptions help = Parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_TRUE(help.error.empty());
  for (const char* word : {"--port", "--baud", "--address", "--timeout", "--version", "status", "read",
                           "backup", "restore", "flash", "search", "reboot", "reset-alarms", "monitor",
                           "stats", "--trace", "log", "Exit codes"}) {
    EXPECT_NE(help.text.find(word), std::string::npos) << word;
  }
  // Each command explains its own arguments and options, and the help wins over a usage error.
  const ParsedOptions restore = Parse({"--baud", "4800", "restore", "-h"});
  EXPECT_NE(restore.text.find("--force"), std::string::npos) << restore.text;
  EXPECT_NE(restore.text.find("FILE.sav"), std::string::npos) << restore.text;
  EXPECT_EQ(restore.text.find("--watch"), std::string::npos) << restore.text;
  EXPECT_NE(Parse({"status", "--help"}).text.find("--watch"), std::string::npos);
  const std::string log = Parse({"log", "--help"}).text;
  for (const char* word : {"FILE", "--json", "--interval", "--duration"})
    EXPECT_NE(log.find(word), std::string::npos) << word;
}

TEST(Options, TimeLimitIsTheCommandsDefaultUnlessGiven) {
  using std::chrono::seconds;
  // status defaults to 30 s and stats to 10 s or its --seconds. --watch, flash, monitor, and log
  // without --duration have no limit, and --timeout 0 also means none.
  EXPECT_EQ(TimeLimit(Accepted({"status"})), seconds(30));
  EXPECT_EQ(TimeLimit(Accepted({"status", "--watch"})), std::nullopt);
  EXPECT_EQ(TimeLimit(Accepted({"flash", "f.hex"})), std::nullopt);
  EXPECT_EQ(TimeLimit(Accepted({"search", "--timeout", "2"})), seconds(2));
  EXPECT_EQ(TimeLimit(Accepted({"backup", "f.sav", "--timeout", "0"})), std::nullopt);
  EXPECT_EQ(TimeLimit(Accepted({"monitor"})), std::nullopt) << "until Ctrl+C";
  EXPECT_EQ(TimeLimit(Accepted({"stats"})), seconds(10));
  EXPECT_EQ(TimeLimit(Accepted({"stats", "--seconds", "3"})), seconds(3));
  EXPECT_EQ(TimeLimit(Accepted({"log", "f.csv"})), std::nullopt);
  EXPECT_EQ(TimeLimit(Accepted({"log", "f.csv", "--duration", "90"})), seconds(90));
}

TEST(Options, LogTakesItsFileTheFormatThePauseAndTheDuration) {
  // --interval given before the command still applies to log.
  const Options log = Accepted({"--interval", "100", "log", "trend.csv", "--json", "--duration", "2.5"});
  EXPECT_EQ(log.command, Command::Log);
  EXPECT_EQ(log.file, "trend.csv");
  EXPECT_TRUE(log.json);
  EXPECT_EQ(log.intervalMs, 100);
  EXPECT_EQ(log.durationSeconds, 2.5);
  const Options plain = Accepted({"log", "trend.csv"});
  EXPECT_FALSE(plain.json);
  EXPECT_EQ(plain.intervalMs, std::nullopt);
  EXPECT_EQ(plain.durationSeconds, std::nullopt);
}

TEST(Options, ReportTakesItsFormatFromTheOptionOrTheExtension) {
  // The extension is matched regardless of case, .htm counts as HTML, and --format overrides any
  // extension.
  const std::pair<std::vector<std::string_view>, ReportFormat> cases[] = {
      {{"report", "station.PDF"}, ReportFormat::Pdf},
      {{"report", "station.htm"}, ReportFormat::Html},
      {{"report", "station.md"}, ReportFormat::Markdown},
      {{"report", "station.json"}, ReportFormat::Json},
      {{"report", "station.txt", "--format", "md"}, ReportFormat::Markdown},
      {{"report", "station.pdf", "--format", "html"}, ReportFormat::Html},
  };
  for (const auto& [arguments, format] : cases) {
    const Options report = Accepted(arguments);
    EXPECT_EQ(report.command, Command::Report);
    EXPECT_EQ(report.reportFormat, format) << arguments[1];
  }
  const Options noted = Accepted({"report", "r.pdf", "--note", "Насосная №3, Иванов"});
  EXPECT_EQ(noted.file, "r.pdf");
  EXPECT_EQ(noted.note, "Насосная №3, Иванов");
  // Without --compare, compareFile stays empty.
  EXPECT_TRUE(noted.compareFile.empty());
  EXPECT_EQ(Accepted({"report", "x.html", "--compare", "ref.sav"}).compareFile, "ref.sav");
}

}  // namespace
}  // namespace kvn::cli
