/*
 * Tests saving a LinkState to the fixed-size parameter file, loading it back, and how load and
 * save react to missing, short, long, unreadable or unwritable targets. Each test gets a fresh
 * temporary folder and a message recorder from the fixture. A test can therefore check both the
 * messages a user would see and the bytes left on disk. Load is expected to change state only when
 * it reads a whole file of kParamFileSize bytes; otherwise state and file stay as they were. The
 * quiet forms ReadParameterFile and SaveParameterFile return a reason instead of recording a
 * message.
 */
#include "app/param_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "file_fixtures.h"

namespace kvn {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// The three message prefixes the tests expect, each followed by the path: one for a failure to
// create or write, one for a file whose size is not kParamFileSize, and one for a failure to read.
const std::string kCreateError = "Ошибка при создании файла: ";
const std::string kLengthError = "Ошибка! Некорректная длина файла: ";
const std::string kReadError = "Ошибка при чтении файла: ";

// Fills every byte of the block, padding included, with seed + 7·i cut to 8 bits. Seed 1 gives 1,
// 8, 15, … and byte 37 wraps to 260 − 256 = 4. Each block gets its own seed, so a byte copied into
// the wrong block changes the result.
template <typename Block>
void FillPattern(Block& block, std::uint8_t seed) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&block);
  for (std::size_t i = 0; i < sizeof block; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}

// Compares raw bytes rather than fields, which matches what the file stores and needs no
// operator== on the blocks.
template <typename Block>
bool SameBytes(const Block& a, const Block& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Values unlike the start-up ones in every field the file holds.
void FillDistinct(LinkState& state) {
  state.deviceAddress = 0x2F;
  state.addressPad = {0xA1, 0xA2, 0xA3};
  state.portNumber = 7;
  // Baud index 0 and poll interval -5 differ from the start-up values 1 and 25, and the negative
  // interval also checks that a sign survives the round trip.
  state.baudIndex = 0;
  state.pollInterval = -5;
  FillPattern(state.calibrationCopy, 1);
  FillPattern(state.settingsCopy, 2);
  FillPattern(state.regulationCopy, 3);
}

// Covers exactly the fields the file holds; paramFilePath is left out because each test checks it
// on its own.
void ExpectSameParameters(const LinkState& a, const LinkState& b) {
  EXPECT_EQ(a.deviceAddress.load(), b.deviceAddress.load());
  EXPECT_EQ(a.addressPad, b.addressPad);
  EXPECT_EQ(a.portNumber.load(), b.portNumber.load());
  EXPECT_EQ(a.baudIndex.load(), b.baudIndex.load());
  EXPECT_EQ(a.pollInterval.load(), b.pollInterval.load());
  EXPECT_TRUE(SameBytes(a.calibrationCopy, b.calibrationCopy));
  EXPECT_TRUE(SameBytes(a.settingsCopy, b.settingsCopy));
  EXPECT_TRUE(SameBytes(a.regulationCopy, b.regulationCopy));
}

class ParamFileTest : public testing::Test {
 protected:
  // Saves a distinct parameter set under name and returns the file's bytes.
  std::vector<std::uint8_t> SaveDistinct(const std::string& path) {
    LinkState source;
    FillDistinct(source);
    source.paramFilePath = path;
    SaveParameters(source, messages);
    // The bytes are returned so a test can later prove the file was not rewritten.
    return ReadBytes(path);
  }

  // Lists only the names directly inside the test folder, so a test can show that a save left no
  // extra file there.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  test::TempDir dir;
  test::MessageRecorder messages;
  LinkState state;
};

// The second save of the loaded state must reproduce the first file byte for byte. That shows load
// and save use the same offsets and that nothing outside the fields is lost or invented.
TEST_F(ParamFileTest, SaveThenLoadGivesBackEveryPieceByteForByte) {
  const std::string path = dir / "set.sav";
  LinkState source;
  FillDistinct(source);
  source.paramFilePath = path;
  SaveParameters(source, messages);
  const auto saved = ReadBytes(path);
  // Any other size would make the following load fail with the length message instead of testing
  // the round trip.
  ASSERT_EQ(saved.size(), kParamFileSize);

  state.paramFilePath = path;
  ASSERT_TRUE(LoadParameters(state, messages));
  ExpectSameParameters(source, state);
  EXPECT_EQ(state.pollInterval.load(), -5);  // stored as read; the engine treats it as 0

  SaveParameters(state, messages);
  EXPECT_EQ(ReadBytes(path), saved);
  EXPECT_TRUE(messages.texts.empty());
}

// Offsets written here: the name takes bytes 0..259, the address 260, the pad 261..263, the port
// 264, the baud index 268, and the poll interval 272. The interval is read little-endian, so 0x2C
// + 0x01·256 = 300. Calibration starts at 276, settings at 376 and regulation at 400, so byte 451
// is regulation byte 51.
TEST_F(ParamFileTest, HandMadeFileIsReadAtItsOffsetsWithoutChecks) {
  std::vector<std::uint8_t> bytes(kParamFileSize, 0);
  std::fill_n(bytes.begin(), 260, 'Z');  // a name field without terminating zero
  bytes[260] = 0x21;
  bytes[261] = 0x05;
  bytes[264] = 12;  // port 12 is outside 1..10 and taken as stored
  bytes[268] = 3;
  bytes[272] = 0x2C;
  bytes[273] = 0x01;
  bytes[276] = 0x11;
  bytes[376] = 0x22;
  bytes[400] = 0x33;
  bytes[451] = 0x44;
  const std::string path = dir / "hand.sav";
  WriteBytes(path, bytes);

  state.paramFilePath = path;
  ASSERT_TRUE(LoadParameters(state, messages));
  EXPECT_TRUE(messages.texts.empty());
  // The name field is all 'Z' with no terminating zero, yet paramFilePath stays the path that was
  // opened; the stored name is never taken over.
  EXPECT_EQ(state.paramFilePath, path);
  EXPECT_EQ(state.deviceAddress.load(), 0x21);
  EXPECT_EQ(state.addressPad, (std::array<std::uint8_t, 3>{0x05, 0, 0}));
  EXPECT_EQ(state.portNumber.load(), 12);
  EXPECT_EQ(state.baudIndex.load(), 3);
  EXPECT_EQ(state.pollInterval.load(), 300);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&state.calibrationCopy)[0], 0x11);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&state.settingsCopy)[0], 0x22);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&state.regulationCopy)[51], 0x44);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&state.regulationCopy)[0], 0x33);
}

TEST_F(ParamFileTest, WrongLengthChangesNeitherStateNorFile) {
  // Zero and one byte either side of kParamFileSize. Each pass starts from the FillDistinct
  // values, so any partial copy into state would make it differ from expected.
  for (const std::size_t length : {std::size_t{0}, kParamFileSize - 1, kParamFileSize + 1}) {
    SCOPED_TRACE(length);
    const std::string path = dir / ("len" + std::to_string(length) + ".sav");
    const std::vector<std::uint8_t> bytes(length, 0x5A);
    WriteBytes(path, bytes);
    LinkState loaded;
    FillDistinct(loaded);
    loaded.paramFilePath = path;
    // Cleared each pass so the check below sees only this length's message.
    messages.texts.clear();

    EXPECT_FALSE(LoadParameters(loaded, messages));
    EXPECT_EQ(messages.texts, std::vector<std::string>{kLengthError + path});
    LinkState expected;
    FillDistinct(expected);
    ExpectSameParameters(loaded, expected);
    EXPECT_EQ(loaded.paramFilePath, path);
    // A load that refuses a file must neither rewrite it nor replace it with the current state.
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

// A missing file is not an error for LoadParameters: it writes the current state to that path and
// returns true.
TEST_F(ParamFileTest, LoadCreatesMissingFileFromCurrentState) {
  const std::string path = dir / "new.sav";
  FillDistinct(state);
  state.paramFilePath = path;
  EXPECT_TRUE(LoadParameters(state, messages));
  EXPECT_TRUE(messages.texts.empty());

  const auto created = ReadBytes(path);
  ASSERT_EQ(created.size(), kParamFileSize);
  // The name field holds the path followed by a zero, so reading it as a C string gives back
  // exactly the path.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(created.data())), path);
  LinkState reloaded;
  reloaded.paramFilePath = path;
  ASSERT_TRUE(LoadParameters(reloaded, messages));
  ExpectSameParameters(state, reloaded);
}

// Load creates the file but not the folder above it, so the creation message appears and state
// keeps its values.
TEST_F(ParamFileTest, LoadInMissingFolderShowsCreationMessage) {
  const std::string path = dir / "absent/new.sav";
  FillDistinct(state);
  state.paramFilePath = path;
  EXPECT_FALSE(LoadParameters(state, messages));
  EXPECT_EQ(messages.texts, std::vector<std::string>{kCreateError + path});
  EXPECT_EQ(state.deviceAddress.load(), 0x2F);
  EXPECT_FALSE(fs::exists(dir / "absent"));
}

// A directory with that name cannot be read as a file. The read message appears, state is
// unchanged and the directory is not replaced.
TEST_F(ParamFileTest, UnreadableNameIsReportedAndLeftAlone) {
  const std::string path = dir / "folder.sav";
  fs::create_directory(path);
  FillDistinct(state);
  state.paramFilePath = path;
  EXPECT_FALSE(LoadParameters(state, messages));
  EXPECT_EQ(messages.texts, std::vector<std::string>{kReadError + path});
  EXPECT_EQ(state.deviceAddress.load(), 0x2F);
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(ParamFileTest, LoadedFileIsSavedWhereItWasOpenedNotUnderItsStoredName) {
  const std::string first = dir / "first.sav";
  const std::string second = dir / "second.sav";
  const auto firstBytes = SaveDistinct(first);
  // Both files now hold identical bytes, including first's path in the name field.
  fs::copy_file(first, second);

  state.paramFilePath = second;
  ASSERT_TRUE(LoadParameters(state, messages));
  EXPECT_EQ(state.paramFilePath, second);
  state.deviceAddress = 0x33;
  SaveParameters(state, messages);

  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(ReadBytes(first), firstBytes);
  const auto secondBytes = ReadBytes(second);
  ASSERT_EQ(secondBytes.size(), kParamFileSize);
  // Byte 260 is the device address changed just above.
  EXPECT_EQ(secondBytes[260], 0x33);
  // Save writes the current path into the name field, replacing the name that came with the copy.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(secondBytes.data())), second);
}

// A 1000-byte file is rewritten to kParamFileSize bytes. The mode set here (owner read and write,
// group read) must survive the rewrite.
TEST_F(ParamFileTest, SaveReplacesFileOfWrongLengthKeepingItsPermissions) {
  const std::string path = dir / "big.sav";
  WriteBytes(path, std::vector<std::uint8_t>(1000, 0x77));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  FillDistinct(state);
  state.paramFilePath = path;
  SaveParameters(state, messages);

  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(ReadBytes(path).size(), kParamFileSize);
#ifndef _WIN32  // Windows keeps a read-only flag, not these bits
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"big.sav"});  // no temporary left behind
}

// After saving, the link itself must still be a link, and it is the 10-byte target that receives
// the full-size contents.
TEST_F(ParamFileTest, SaveThroughSymbolicLinkWritesTheLinkedFile) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
  const std::string target = dir / "target.sav";
  const std::string link = dir / "link.sav";
  WriteBytes(target, std::vector<std::uint8_t>(10, 0));
  fs::create_symlink(target, link);
  FillDistinct(state);
  state.paramFilePath = link;
  SaveParameters(state, messages);

  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target).size(), kParamFileSize);
}

// Targets that cannot be written, for root as well: a folder, a path below a regular file, a
// missing folder. Each gets the creation message and stays as it was.
TEST_F(ParamFileTest, SaveRefusesTargetsItCannotWrite) {
  const std::string plainFile = dir / "plain.txt";
  WriteBytes(plainFile, {1, 2, 3});
  fs::create_directory(dir / "folder.sav");
  for (const std::string& path :
       {dir / "folder.sav", plainFile + "/inner.sav", dir / "absent/x.sav"}) {
    SCOPED_TRACE(path);
    messages.texts.clear();
    state.paramFilePath = path;
    SaveParameters(state, messages);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kCreateError + path});
  }
  EXPECT_TRUE(fs::is_empty(dir / "folder.sav"));
  EXPECT_EQ(ReadBytes(plainFile), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(dir / "absent"));
  // Only plain.txt and folder.sav remain, so none of the refused targets left a file behind.
  EXPECT_EQ(FolderEntries().size(), 2u);
}

// Root could open the file for writing: its mode decides, for root as for everyone.
TEST_F(ParamFileTest, SaveRefusesReadOnlyFile) {
  const std::string path = dir / "locked.sav";
  const std::vector<std::uint8_t> bytes(kParamFileSize, 0x42);
  WriteBytes(path, bytes);
  // The owner may only read and nobody may write, yet the file exists, so Save cannot fall back to
  // creating it.
  fs::permissions(path, fs::perms::owner_read);
  state.paramFilePath = path;
  SaveParameters(state, messages);
  EXPECT_EQ(messages.texts, std::vector<std::string>{kCreateError + path});
  EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(ParamFileTest, PathMustFitTheNameFieldWhole) {
  // The prefix is the folder followed by a separator. longest totals 259 characters, which
  // together with its terminating zero fills the 260-byte name field. tooLong has 260 characters
  // and leaves no room for the zero.
  const std::string prefix = dir / "";
  const std::string longest = prefix + std::string(259 - prefix.size(), 'n');
  const std::string tooLong = longest + "n";
  // The last component stays under 256 characters, so a refusal can only come from the name field,
  // not from the file system.
  ASSERT_LT(tooLong.size() - prefix.size(), 256u);  // still a valid file name

  state.paramFilePath = longest;
  SaveParameters(state, messages);
  EXPECT_TRUE(messages.texts.empty());
  const auto saved = ReadBytes(longest);
  ASSERT_EQ(saved.size(), kParamFileSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data())), longest);

  state.paramFilePath = tooLong;
  SaveParameters(state, messages);
  // Both calls refuse the path. The save writes nothing; the load then finds no file, tries to
  // create one and fails the same way. That gives two creation messages and no file.
  EXPECT_FALSE(LoadParameters(state, messages));
  EXPECT_EQ(messages.texts, (std::vector<std::string>{kCreateError + tooLong, kCreateError + tooLong}));
  EXPECT_FALSE(fs::exists(tooLong));
}

// A file that fails to open does not become the current one: Save then writes the file that was
// current before, never the one that failed.
TEST_F(ParamFileTest, FailedOpenKeepsTheCurrentFileAndSaveLeavesTheFailedOneAlone) {
  const std::string current = dir / "current.sav";
  const std::string good = dir / "good.sav";
  SaveDistinct(good);
  const std::string shortFile = dir / "short.sav";
  const std::vector<std::uint8_t> shortBytes(100, 0x5A);
  WriteBytes(shortFile, shortBytes);

  state.paramFilePath = current;
  // OpenParameterFile switches to another file only on success; after this refusal paramFilePath
  // is still current.
  EXPECT_FALSE(OpenParameterFile(state, shortFile, messages));
  EXPECT_EQ(messages.texts, std::vector<std::string>{kLengthError + shortFile});
  EXPECT_EQ(state.paramFilePath, current);
  // current.sav does not exist yet, so this save creates it and must not touch short.sav.
  SaveParameters(state, messages);
  EXPECT_EQ(ReadBytes(shortFile), shortBytes);
  EXPECT_EQ(ReadBytes(current).size(), kParamFileSize);

  EXPECT_TRUE(OpenParameterFile(state, good, messages));
  EXPECT_EQ(state.paramFilePath, good);
  // Port 7 comes from the FillDistinct values that SaveDistinct wrote into good.sav.
  EXPECT_EQ(state.portNumber.load(), 7);
}

// The quiet forms give the reason instead of a message, and never create a missing file.
TEST_F(ParamFileTest, QuietReadAndSaveGiveTheReason) {
  const std::string missing = dir / "missing.sav";
  FileOutcome outcome = ReadParameterFile(missing, state);
  EXPECT_EQ(outcome.fault, FileFault::Missing);
  // Besides the fault kind, the outcome carries the system's error code.
  EXPECT_EQ(outcome.error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(missing));

  const std::string shortFile = dir / "short.sav";
  WriteBytes(shortFile, std::vector<std::uint8_t>(453, 1));
  outcome = ReadParameterFile(shortFile, state);
  EXPECT_EQ(outcome.fault, FileFault::WrongLength);
  // For a wrong length the outcome also reports the size actually found.
  EXPECT_EQ(outcome.length, 453U);

  fs::create_directory(dir / "folder.sav");
  EXPECT_EQ(ReadParameterFile(dir / "folder.sav", state).fault, FileFault::CannotRead);

  state.paramFilePath = dir / "absent/x.sav";
  // SaveParameterFile returns an error code; a false code means the file was written.
  EXPECT_EQ(SaveParameterFile(state), std::errc::no_such_file_or_directory);
  state.paramFilePath = dir / "saved.sav";
  EXPECT_FALSE(SaveParameterFile(state));
  EXPECT_EQ(ReadParameterFile(dir / "saved.sav", state).fault, FileFault::None);
  // None of the quiet calls recorded a message.
  EXPECT_TRUE(messages.texts.empty());
}

// A set read for comparing carries what the window would load, and a file of another length is
// refused with the window's file error before anything is compared.
TEST_F(ParamFileTest, SetForComparingIsReadWholeOrRefusedWithTheFileError) {
  const std::string path = dir / "set.sav";
  SaveDistinct(path);
  LinkState loaded;
  loaded.paramFilePath = path;
  ASSERT_TRUE(LoadParameters(loaded, messages));
  // ParameterSet holds the same fields as the file and is filled straight from it, without
  // touching a LinkState.
  ParameterSet set;
  ASSERT_EQ(ReadParameterFile(path, set).fault, FileFault::None);
  const ParameterSet expected = ParameterSetOf(loaded);
  // CompareParameterSets lists differences, so an empty result means every field matched what
  // LoadParameters produced.
  EXPECT_TRUE(CompareParameterSets(expected, set).empty());
  EXPECT_EQ(set.pollInterval, -5);
  EXPECT_TRUE(SameBytes(set.calibration, loaded.calibrationCopy));

  for (const std::size_t length : {kParamFileSize - 1, kParamFileSize + 1}) {
    const std::string odd = dir / ("odd" + std::to_string(length) + ".sav");
    WriteBytes(odd, std::vector<std::uint8_t>(length, 0x5A));
    // untouched starts equal to expected, so an empty comparison after the refusal shows that no
    // field was overwritten.
    ParameterSet untouched = expected;
    const FileOutcome outcome = ReadParameterFile(odd, untouched);
    EXPECT_EQ(outcome.fault, FileFault::WrongLength);
    EXPECT_EQ(FileFaultText(outcome.fault, odd), "Ошибка! Некорректная длина файла: " + odd);
    EXPECT_TRUE(CompareParameterSets(expected, untouched).empty());
  }
  // A missing file maps to the read message, not the creation message that LoadParameters gives
  // when it tries to create the file.
  EXPECT_EQ(FileFaultText(FileFault::Missing, dir / "none.sav"), "Ошибка при чтении файла: " + (dir / "none.sav"));
}

}  // namespace
}  // namespace kvn
