// The flash loader's transfer, step by step: the test plays the engine, answering each placed
// command with its result.
#include "hexload/flash_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/hex_file.h"
#include "link/commands.h"

namespace kvn::test {
namespace {

struct Observed : FlashObserver {
  std::vector<std::string> phases, percents, messages;
  std::vector<int> positions;
  bool running = false;
  void phaseChanged(const std::string& label) override { phases.push_back(label); }
  void progressChanged(int position) override { positions.push_back(position); }
  void percentChanged(const std::string& text) override { percents.push_back(text); }
  void showMessage(const std::string& text) override { messages.push_back(text); }
  void transferRunning(bool on) override { running = on; }
};

class FlashLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kvn-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Choose(const std::vector<HexRecord>& records) {
    const std::string path = (dir / "image.hex").string();
    WriteHexFile(path, records);
    ASSERT_TRUE(loader.ChooseFile(path));
  }
  // Takes the command the loader placed, as the engine would.
  int Taken() { return state.nextCommand.exchange(0); }
  int RecordAddress() const { return state.flashRecord[0] << 8 | state.flashRecord[1]; }
  // Answers a block read with what the flash holds if it was written faithfully.
  void ReadBackFaithfully() {
    const int offset = RecordAddress() - kFlashBase;
    std::copy_n(loader.image().begin() + offset, 128, state.readBack.begin());
  }

  std::filesystem::path dir;
  LinkState state;
  Observed observed;
  FlashLoader loader{state, observed};
};

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

TEST_F(FlashLoaderTest, APageFiveImageIsWrittenReadBackAndClosedWithTheChecksumErase) {
  Choose({{0x0A00, Pattern(512, 1)}});
  loader.Start();
  EXPECT_EQ(observed.percents, (std::vector<std::string>{"9 %"}));
  EXPECT_EQ(observed.phases, (std::vector<std::string>{"Запись...."}));
  EXPECT_TRUE(observed.running);

  std::vector<std::pair<int, int>> wire;  // (command, flashRecord bytes 0..1)
  for (int step = 0; step < 20 && loader.running(); ++step) {
    const int code = Taken();
    ASSERT_NE(code, 0) << "the loader placed nothing at step " << step;
    wire.emplace_back(code, RecordAddress());
    if (code == CMD_WriteBlock) {
      EXPECT_TRUE(std::equal(state.flashRecord.begin() + 2, state.flashRecord.end(),
                             loader.image().begin() + 0x0A00 + 128 * state.flashRecord[1]));
    }
    if (code == CMD_ReadBlock) ReadBackFaithfully();
    loader.OnResult(code, code == CMD_EraseCRC ? 0 : 1);
  }
  const std::vector<std::pair<int, int>> expected = {
      {CMD_WriteBlock, 0}, {CMD_WriteBlock, 1}, {CMD_WriteBlock, 2}, {CMD_WriteBlock, 3},
      {CMD_WritePage, 0x8200},
      {CMD_ReadBlock, 0x8200}, {CMD_ReadBlock, 0x8280}, {CMD_ReadBlock, 0x8300}, {CMD_ReadBlock, 0x8380},
      {CMD_EraseCRC, 0x8380}};
  EXPECT_EQ(wire, expected);
  EXPECT_EQ(observed.phases, (std::vector<std::string>{"Запись....", "Чтение....", "Выполнено"}));
  EXPECT_EQ(observed.percents, (std::vector<std::string>{"9 %", "100 %", "100 %"}));
  EXPECT_EQ(observed.positions.back(), kFlashProgressEnd);
  EXPECT_TRUE(observed.messages.empty());
  EXPECT_FALSE(observed.running);
  EXPECT_FALSE(state.TransferActive());
}

TEST_F(FlashLoaderTest, EmptyPagesAreSkippedAndAPartPageGoesWholeWithFFs) {
  // Page 0 is set only to 0xFF (empty); page 2 holds three bytes.
  Choose({{0x0000, std::vector<std::uint8_t>(512, 0xFF)}, {0x0410, {1, 2, 3}}});
  loader.Start();
  EXPECT_EQ(Taken(), CMD_WriteBlock);
  EXPECT_EQ(state.flashRecord[1], 0);
  EXPECT_EQ(state.flashRecord[2 + 0x10], 1);
  EXPECT_EQ(state.flashRecord[2], 0xFF);
  EXPECT_EQ(observed.positions.back(), 1 + 4 * 2);
}

TEST_F(FlashLoaderTest, RefusesWithItsMessages) {
  loader.Start();
  EXPECT_EQ(observed.messages, (std::vector<std::string>{"Неободимо выбрать HEX файл для загрузки!"}));

  Choose({{0x7400, Pattern(64, 9)}, {0xF000, Pattern(16, 3)}});  // nothing below 0x7400 is sent
  loader.Start();
  EXPECT_EQ(observed.messages.back(),
            "Нет данных для загрузки!\n80 байт по адресам 0x7400–0x743F, 0xF000–0xF00F не загружаются: "
            "загружаются только адреса 0x0000–0x73FF.");
  EXPECT_EQ(state.nextCommand.load(), 0);

  Choose({});
  loader.Start();
  EXPECT_EQ(observed.messages.back(), "Нет данных для загрузки!") << "nothing was left out";

  const std::string bad = (dir / "bad.hex").string();
  std::ofstream(bad) << ":020000040000FA\n:020000040800F2\n:00000001FF\n";
  EXPECT_FALSE(loader.ChooseFile(bad));
  EXPECT_FALSE(loader.fileLoaded()) << "a rejected file is forgotten";
  EXPECT_EQ(observed.messages.back(),
            "Формат выбранного файла неподходит для загрузки!\n"
            "Строка 2: расширенный адрес 0x0800 не поддерживается, загружаются только адреса 0x0000–0xFFFF.");
}

TEST_F(FlashLoaderTest, BytesBeyondTheLoadableOffsetsAreNamedBeforeTheTransferStarts) {
  // The parameter areas, a byte set to 0xFF (still the file's own) and a page that is loaded.
  Choose({{0x0200, Pattern(16, 1)}, {0x73FF, {0x11, 0x22}}, {0xF000, Pattern(0x600, 2)}, {0xFFFF, {0xFF}}});
  EXPECT_EQ(ByteCount(loader.ignoredRanges()), 1 + 0x600 + 1);
  loader.Start();
  ASSERT_EQ(observed.messages.size(), 1u);
  EXPECT_EQ(observed.messages[0],
            "1538 байт по адресам 0x7400, 0xF000–0xF5FF, 0xFFFF не загружаются: "
            "загружаются только адреса 0x0000–0x73FF.");
  EXPECT_TRUE(loader.running()) << "the transfer goes on after the note";
  EXPECT_EQ(Taken(), CMD_WriteBlock);

  // A file chosen later replaces the note.
  loader.RequestStop();
  loader.OnResult(CMD_WriteBlock, 1);
  Choose({{0x0000, Pattern(16, 1)}});
  EXPECT_TRUE(loader.ignoredRanges().empty());
}

TEST_F(FlashLoaderTest, AMismatchInTheLastBlockStopsBeforeTheChecksumErase) {
  Choose({{0x0000, Pattern(512, 5)}});
  loader.Start();
  int reads = 0;
  while (loader.running()) {
    const int code = Taken();
    ASSERT_NE(code, CMD_EraseCRC);
    if (code == CMD_ReadBlock) {
      ReadBackFaithfully();
      if (++reads == 4) state.readBack[127] ^= 0x01;
    }
    loader.OnResult(code, 1);
  }
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(state.nextCommand.load(), 0);
  EXPECT_EQ(observed.messages, (std::vector<std::string>{"Ошибка при чтении FLASH!"}));
  EXPECT_EQ(observed.positions.back(), 0);
  EXPECT_EQ(observed.percents.back(), "0 %");
}

TEST_F(FlashLoaderTest, AFailedCommandEndsTheTransferWithTheMessageOfItsPhase) {
  struct Case {
    int failing;
    const char* message;
  };
  const Case cases[] = {{CMD_WriteBlock, "Ошибка при загрузке файла!"},
                        {CMD_WritePage, "Ошибка при загрузке файла!"},
                        {CMD_ReadBlock, "Ошибка при чтении FLASH!"}};
  Choose({{0x0200, Pattern(512, 7)}});
  for (const Case& c : cases) {
    observed.messages.clear();
    loader.Start();
    while (loader.running()) {
      const int code = Taken();
      if (code == CMD_ReadBlock) ReadBackFaithfully();
      loader.OnResult(code, code == c.failing ? 0 : 1);
    }
    EXPECT_EQ(observed.messages, (std::vector<std::string>{c.message})) << c.failing;
    EXPECT_EQ(observed.positions.back(), 0) << c.failing;
    EXPECT_FALSE(state.TransferActive());
  }
}

TEST_F(FlashLoaderTest, WindowCommandsAreRefusedWhileATransferRuns) {
  Choose({{0x0000, Pattern(16, 1)}});
  loader.Start();
  EXPECT_FALSE(state.PlaceCommand(CMD_ReadSettings));
  EXPECT_EQ(state.nextCommand.load(), CMD_WriteBlock) << "the flash command stays in place";
  loader.Abort();
  EXPECT_EQ(observed.messages.back(), "Ошибка при загрузке файла!");
  EXPECT_TRUE(state.PlaceCommand(CMD_ReadSettings));
}

TEST_F(FlashLoaderTest, AStopRequestEndsAfterTheResultOfTheCommandInProgress) {
  Choose({{0x0000, Pattern(1024, 1)}});
  loader.Start();
  loader.OnResult(Taken(), 1);
  loader.RequestStop();
  EXPECT_TRUE(loader.running());
  loader.OnResult(Taken(), 1);
  EXPECT_FALSE(loader.running());
  EXPECT_EQ(state.nextCommand.load(), 0);
  EXPECT_EQ(loader.pageIndex(), 0);
  EXPECT_EQ(loader.blockIndex(), 2) << "two blocks were written";
  EXPECT_TRUE(observed.messages.empty());
}

TEST_F(FlashLoaderTest, AnEngineStopEndsTheTransferAsAFailureUnlessAStopWasRequested) {
  Choose({{0x0000, Pattern(1024, 1)}});
  loader.Start();
  loader.Abort();
  EXPECT_FALSE(loader.running());
  EXPECT_FALSE(state.TransferActive());
  EXPECT_EQ(observed.messages, std::vector<std::string>{"Ошибка при загрузке файла!"});

  observed.messages.clear();
  loader.Start();
  loader.RequestStop();
  loader.Abort();  // the flash command waiting for its delay never went out
  EXPECT_FALSE(loader.running());
  EXPECT_FALSE(state.TransferActive());
  EXPECT_TRUE(observed.messages.empty());
  loader.OnResult(Taken(), 1);  // a result still on its way finds the transfer ended
  EXPECT_EQ(state.nextCommand.load(), 0);
}

TEST(FlashPercent, IsTheIntegerPercentOfTheProgressRange) {
  EXPECT_EQ(FlashPercentText(5), "2 %");
  EXPECT_EQ(FlashPercentText(21), "9 %");
  EXPECT_EQ(FlashPercentText(232), "100 %");
}

}  // namespace
}  // namespace kvn::test
