// The flash loader's transfer, step by step: the test plays the engine, answering each placed
// command with its result.
#include "hexload/flash_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/hex_file.h"
#include "link/commands.h"

namespace kvn::test {
namespace {

// Records every callback the loader makes, so tests can check both what was reported and, through
// `order`, the sequence of messages, bar moves and running flags. `answer` is what confirmStart
// returns, which lets a test accept or refuse the start question.
struct Observed : FlashObserver {
  std::vector<std::string> phases, percents, messages, questions, steps;
  std::vector<int> positions;
  std::vector<std::string> order;  // "message", "progress 0", "running 0", ... as they came
  bool running = false;
  bool answer = true;
  bool confirmStart(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  void phaseChanged(const std::string& label) override { phases.push_back(label); }
  void progressChanged(int position) override {
    positions.push_back(position);
    order.push_back("progress " + std::to_string(position));
  }
  void percentChanged(const std::string& text) override { percents.push_back(text); }
  void stepChanged(const FlashStep& step) override { steps.push_back(FlashStepText(step)); }
  void versionAfterLoad(const std::string& text) override { versions.push_back(text); }
  std::vector<std::string> versions;
  void showMessage(const std::string& text) override {
    messages.push_back(text);
    order.push_back("message");
  }
  void transferRunning(bool on) override {
    running = on;
    order.push_back(on ? "running 1" : "running 0");
  }
};

// When there is no newline, find yields npos and substr keeps the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class FlashLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temp folder, named from the run's random seed and the test's name, so
    // repeated or parallel runs do not share hex files. TearDown removes the folder.
    dir = std::filesystem::temp_directory_path() /
          ("kvn-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A refused file fails the test here; the ASSERT also returns from this helper at once.
  void Choose(const std::vector<HexRecord>& records) {
    const std::string path = (dir / "image.hex").string();
    WriteHexFile(path, records);
    ASSERT_TRUE(loader.ChooseFile(path));
  }
  // Takes the command the loader placed, as the engine would.
  int Taken() { return state.nextCommand.exchange(0); }
  // Plays a faithful controller until the transfer ends; `fails` says which placed commands (by
  // their count from 1) fail, and with what, as the engine writes it before it reports the failure
  // (`fails` may set the detail). Returns the commands taken.
  std::vector<int> Drive(const std::function<std::optional<AnswerFault>(int count, int code)>& fails) {
    std::vector<int> taken;
    // The 2000 cap keeps a loader that never stops placing commands from hanging the test. A zero
    // code means nothing was placed, and the loop ends even if the loader still reports running.
    while (loader.running() && taken.size() < 2000) {
      const int code = Taken();
      if (code == 0) break;
      taken.push_back(code);
      // The read-back is filled before the result is reported, so the loader compares flash that
      // matches the image, as if every write landed.
      if (code == CMD_ReadBlock) ReadBackFaithfully();
      const std::optional<AnswerFault> fault = fails(static_cast<int>(taken.size()), code);
      if (fault) state.lastFailureFault = static_cast<std::uint8_t>(*fault);
      // The condition parses as (fault || EraseCRC) ? 0 : 1. A fault reports 0, and so does the
      // checksum erase when it goes through, as in the other tests that close a good load by
      // answering it with 0.
      loader.OnResult(code, fault || code == CMD_EraseCRC ? 0 : 1);
    }
    return taken;
  }
  // Bytes 0 and 1 form a big-endian word. For page writes and block reads it is the flash address
  // (0x82, 0x00 give 0x8200); for block writes, byte 0 is 0 and byte 1 is the block number.
  int RecordAddress() const { return state.flashRecord[0] << 8 | state.flashRecord[1]; }
  // Answers a block read with what the flash holds if it was written faithfully.
  void ReadBackFaithfully() {
    // image() is indexed from file address 0, so subtracting kFlashBase gives the offset. For the
    // first test's page, 0x8200 − 0x7800 is 0x0A00.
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
  // Bytes step by 7 from the seed, wrapping at 256, so neighbouring bytes differ and a block taken
  // from the wrong place would not compare equal.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

TEST_F(FlashLoaderTest, APageFiveImageIsWrittenReadBackAndClosedWithTheChecksumErase) {
  // 512 bytes at 0x0A00 fill exactly page 5 (0x0A00 / 0x200), whose flash starts at 0x8200.
  // Starting there puts the bar at 1 + 4·5 = 21, shown as "9 %".
  Choose({{0x0A00, Pattern(512, 1)}});
  state.versionData.major = 1;
  state.versionData.minor = 3;
  state.versionRead = true;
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
      // Record bytes from 2 on are the 128 data bytes and byte 1 is the block number, so block 3
      // must equal image bytes 0x0B80 to 0x0BFF.
      EXPECT_TRUE(std::equal(state.flashRecord.begin() + 2, state.flashRecord.end(),
                             loader.image().begin() + 0x0A00 + 128 * state.flashRecord[1]));
    }
    if (code == CMD_ReadBlock) ReadBackFaithfully();
    loader.OnResult(code, code == CMD_EraseCRC ? 0 : 1);
  }
  // The four blocks go out first, then one page write at the page's flash address, then four
  // 128-byte reads, and the checksum erase last. The erase leaves the address the last read set.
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

  // The engine reads the version again; the new one is shown beside the old, once.
  EXPECT_FALSE(state.versionRead);
  // The new minor 4 is shown beside the 1.03 read before the load; the second OnVersionRead adds
  // nothing.
  state.versionData.minor = 4;
  loader.OnVersionRead();
  loader.OnVersionRead();
  EXPECT_EQ(observed.versions, std::vector<std::string>{"Версия программы: 1.03 → 1.04"});
}

TEST_F(FlashLoaderTest, EmptyPagesAreSkippedAndAPartPageGoesWholeWithFFs) {
  // Page 0 is set only to 0xFF (empty); page 2 holds three bytes.
  Choose({{0x0000, std::vector<std::uint8_t>(512, 0xFF)}, {0x0410, {1, 2, 3}}});
  // Page 0 is skipped, so writing starts at page 2 (0x0410 / 0x200 = 2) with the bar at 1 + 4·2 =
  // 9. Block 0 carries bytes 1, 2, 3 at offset 0x10 and 0xFF around them.
  loader.Start();
  EXPECT_EQ(Taken(), CMD_WriteBlock);
  EXPECT_EQ(state.flashRecord[1], 0);
  EXPECT_EQ(state.flashRecord[2 + 0x10], 1);
  EXPECT_EQ(state.flashRecord[2], 0xFF);
  EXPECT_EQ(observed.positions.back(), 1 + 4 * 2);
}

TEST_F(FlashLoaderTest, RefusesWithItsMessages) {
  // With no file chosen, Start only shows the message.
  loader.Start();
  EXPECT_EQ(observed.messages, (std::vector<std::string>{"Неободимо выбрать HEX файл для загрузки!"}));

  Choose({{0x7400, Pattern(64, 9)}, {0xF000, Pattern(16, 3)}});  // nothing below 0x7400 is sent
  // Both records lie at or above 0x7400, so no page is left to write. The refusal names the 64 +
  // 16 = 80 bytes left out and places no command.
  loader.Start();
  EXPECT_EQ(observed.messages.back(),
            "Нет данных для загрузки!\n80 байт по адресам 0x7400–0x743F, 0xF000–0xF00F не загружаются: "
            "загружаются только адреса 0x0000–0x73FF.");
  EXPECT_EQ(state.nextCommand.load(), 0);

  // With no data and nothing left out, the message has its first line only.
  Choose({});
  loader.Start();
  EXPECT_EQ(observed.messages.back(), "Нет данных для загрузки!") << "nothing was left out";

  const std::string bad = (dir / "bad.hex").string();
  // The second record sets the nonzero extended address that the expected text names, so
  // ChooseFile refuses the file and drops any earlier choice.
  std::ofstream(bad) << ":020000040000FA\n:020000040800F2\n:00000001FF\n";
  EXPECT_FALSE(loader.ChooseFile(bad));
  EXPECT_FALSE(loader.fileLoaded()) << "a rejected file is forgotten";
  EXPECT_EQ(observed.messages.back(),
            "Формат выбранного файла неподходит для загрузки!\n"
            "Строка 2: расширенный адрес 0x0800 не поддерживается, загружаются только адреса 0x0000–0xFFFF.");
}

TEST_F(FlashLoaderTest, TheQuestionNamesFileSizePagesLeftOutBytesAddressAndVersion) {
  // The parameter areas, a byte set to 0xFF (still the file's own) and two pages that are loaded.
  Choose({{0x0200, Pattern(16, 1)}, {0x73FF, {0x11, 0x22}}, {0xF000, Pattern(0x600, 2)}, {0xFFFF, {0xFF}}});
  EXPECT_EQ(ByteCount(loader.ignoredRanges()), 1 + 0x600 + 1);
  state.deviceAddress = 0x2F;
  state.versionData.major = 1;
  state.versionData.minor = 3;
  state.versionRead = true;
  loader.Start();
  ASSERT_EQ(observed.questions.size(), 1u);
  const std::string path = (dir / "image.hex").string();
  const auto size = static_cast<long long>(std::filesystem::file_size(path));
  EXPECT_EQ(observed.questions[0],
            "Загрузить программу в контроллер 0x2F?\nФайл: " + path + " (" + std::to_string(size) + " " +
                RussianBytes(size) +
                ").\nСтраниц для записи: 2 из 58.\n"
                "1538 байт по адресам 0x7400, 0xF000–0xF5FF, 0xFFFF не загружаются: "
                "загружаются только адреса 0x0000–0x73FF.\n"
                "Версия программы контроллера: 1.03.");
  EXPECT_TRUE(observed.messages.empty()) << "the bytes left out are named in the question alone";
  EXPECT_TRUE(loader.running());
  EXPECT_EQ(Taken(), CMD_WriteBlock);

  // A file chosen later replaces what was left out; a version not read is said so.
  loader.RequestStop();
  // The stop request takes effect on this result, which ends the transfer so Start can run again.
  loader.OnResult(CMD_WriteBlock, 1);
  Choose({{0x0000, Pattern(16, 1)}});
  EXPECT_TRUE(loader.ignoredRanges().empty());
  state.versionRead = false;
  loader.Start();
  EXPECT_NE(observed.questions.back().find("Страниц для записи: 1 из 58.\nВерсия программы контроллера не прочитана."),
            std::string::npos)
      << observed.questions.back();
}

TEST_F(FlashLoaderTest, CancellingTheQuestionSendsNothing) {
  Choose({{0x0000, Pattern(1024, 1)}});
  observed.answer = false;
  loader.Start();
  EXPECT_EQ(observed.questions.size(), 1u);
  EXPECT_FALSE(loader.running());
  EXPECT_FALSE(state.TransferActive());
  EXPECT_EQ(state.nextCommand.load(), 0);
  // An empty order means no message, no bar move and no running change came.
  EXPECT_TRUE(observed.order.empty()) << "nothing moved: " << observed.order.front();
}

TEST_F(FlashLoaderTest, AMismatchInTheLastBlockStopsBeforeTheChecksumErase) {
  // Page 0 is flash 0x7800, so the fourth read is block 3 at 0x7980. Flipping bit 0 of its last
  // byte makes it differ from the file.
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
  EXPECT_EQ(reads, 4) << "a block that reads back wrong is no line fault: it is not read again";
  EXPECT_EQ(state.nextCommand.load(), 0);
  ASSERT_EQ(observed.messages.size(), 1u);
  EXPECT_EQ(observed.messages[0],
            "Ошибка при чтении FLASH!\nЭтап: чтение, страница 0 (FLASH 0x7800), блок 3 (0x7980).\n"
            "Причина: блок 3, прочитанный из FLASH, отличается от файла.\n"
            "Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу.\n"
            "Загрузку можно продолжить с этой страницы.");
  // After a failure the bar goes back to 0.
  EXPECT_EQ(observed.positions.back(), 0);
  EXPECT_EQ(observed.percents.back(), "0 %");

  // Going on from the page writes it again, then reads it back.
  loader.Resume();
  const std::vector<int> taken = Drive([](int, int) { return std::nullopt; });
  EXPECT_EQ(taken.front(), CMD_WriteBlock);
  EXPECT_EQ(taken.back(), CMD_EraseCRC);
  EXPECT_EQ(observed.messages.size(), 1u);
}

TEST_F(FlashLoaderTest, AnAnswerSpoiledOnTheLineIsTriedAgainUpToThreeTimes) {
  Choose({{0x0000, Pattern(1024, 7)}});  // pages 0 and 1
  loader.Start();
  // Every kind of command fails twice at some point; the load still completes.
  const std::vector<int> taken = Drive([](int count, int) -> std::optional<AnswerFault> {
    for (int first : {3, 7, 20}) {  // a block write, the first page write, a block read
      if (count == first || count == first + 1) return AnswerFault::BadCrc;
    }
    return std::nullopt;
  });
  EXPECT_EQ(taken[2], taken[3]);
  EXPECT_EQ(taken[3], taken[4]) << "the same command again, twice";
  EXPECT_EQ(taken.back(), CMD_EraseCRC);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), CMD_WriteBlock), 8 + 2);
  EXPECT_EQ(loader.retries(), 6);
  EXPECT_TRUE(observed.messages.empty()) << observed.messages.front();
  EXPECT_EQ(observed.phases.back(), "Выполнено");
  EXPECT_EQ(observed.steps.back(), "Страница 2 из 2, повторов: 6");
  EXPECT_FALSE(loader.lastStop().has_value());
}

TEST_F(FlashLoaderTest, AFailureThatOutlastsTheRetriesEndsWithPhasePageReasonAndTheControllersState) {
  struct Case {
    int failing;
    AnswerFault fault;
    std::uint8_t detail;
    int tries;  // how often the failing command went out
    const char* message;
  };
  // A line fault goes out 1 + 3 retries = 4 times; the Exception case goes out once.
  const Case cases[] = {
      {CMD_WriteBlock, AnswerFault::NoAnswer, 0, 4,
       "Ошибка при загрузке файла!\nЭтап: запись, страница 1 (FLASH 0x7A00).\n"
       "Причина: Нет ответа (CMD_WriteBlock, попыток: 4)."},
      {CMD_WritePage, AnswerFault::OtherAddress, 0x71, 4,
       "Ошибка при загрузке файла!\nЭтап: запись, страница 1 (FLASH 0x7A00).\n"
       "Причина: Ответ с чужого адреса 0x71 (CMD_WritePage, попыток: 4)."},
      {CMD_ReadBlock, AnswerFault::Garbage, 0, 4,
       "Ошибка при чтении FLASH!\nЭтап: чтение, страница 1 (FLASH 0x7A00), блок 0 (0x7A00).\n"
       "Причина: Посторонние байты (CMD_ReadBlock, попыток: 4)."},
      // The controller's own refusal would come again.
      {CMD_WriteBlock, AnswerFault::Exception, 4, 1,
       "Ошибка при загрузке файла!\nЭтап: запись, страница 1 (FLASH 0x7A00).\n"
       "Причина: Исключение 4 (отказ устройства) (CMD_WriteBlock, попыток: 1)."},
  };
  // Page 1 alone is flash 0x7A00, so every case stops on it and Start can run again for the next
  // case.
  Choose({{0x0200, Pattern(512, 7)}});  // page 1 only
  for (const Case& c : cases) {
    observed.messages.clear();
    observed.order.clear();
    loader.Start();
    int tries = 0;
    const std::vector<int> taken = Drive([&](int, int code) -> std::optional<AnswerFault> {
      if (code != c.failing) return std::nullopt;
      ++tries;
      // The detail is set with each failure so the message can name 0x71 or exception 4. It is
      // cleared after the case so the next case starts without it.
      state.lastFailureDetail = c.detail;
      return c.fault;
    });
    state.lastFailureDetail = 0;
    EXPECT_EQ(tries, c.tries) << c.message;
    ASSERT_EQ(observed.messages.size(), 1u) << c.message;
    EXPECT_EQ(observed.messages[0], std::string(c.message) +
                                        "\nКонтрольная сумма не стёрта, контроллер сохраняет прежнюю программу."
                                        "\nЗагрузку можно продолжить с этой страницы.");
    EXPECT_EQ(std::count(taken.begin(), taken.end(), CMD_EraseCRC), 0);
    // The message first, then the bar goes back and the buttons come back.
    const std::vector<std::string> tail(observed.order.end() - 3, observed.order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"message", "progress 0", "running 0"})) << c.message;
    EXPECT_FALSE(state.TransferActive());
    ASSERT_EQ(loader.resumePage(), std::optional<int>(1));
  }
}

TEST_F(FlashLoaderTest, ResumingGoesOnFromThePageThatFailedAndStillReadsBackEveryPage) {
  // 1536 bytes fill pages 0, 1 and 2, at flash 0x7800, 0x7A00 and 0x7C00.
  Choose({{0x0000, Pattern(3 * 512, 3)}});  // pages 0, 1, 2
  loader.Start();
  bool pageOneWritten = false;
  Drive([&](int, int code) -> std::optional<AnswerFault> {
    if (code == CMD_WritePage && RecordAddress() == 0x7A00) pageOneWritten = true;
    // Once page 1's page write is seen, every block write after it fails. Page 2's first block
    // gives up after four tries, so resumePage is 2.
    if (pageOneWritten && code == CMD_WriteBlock) return AnswerFault::NoAnswer;  // page 2 never goes
    return std::nullopt;
  });
  ASSERT_EQ(loader.resumePage(), std::optional<int>(2));

  loader.Resume();
  EXPECT_EQ(observed.questions.size(), 1u) << "going on asks nothing";
  std::vector<std::pair<int, int>> wire;
  while (loader.running()) {
    const int code = Taken();
    ASSERT_NE(code, 0);
    // Block writes record the block number; every other command records the flash address.
    wire.emplace_back(code, code == CMD_WriteBlock ? state.flashRecord[1] : RecordAddress());
    if (code == CMD_ReadBlock) ReadBackFaithfully();
    loader.OnResult(code, code == CMD_EraseCRC ? 0 : 1);
  }
  // Resume writes only page 2, then reads back all three pages from 0x7800, twelve reads, before
  // the erase.
  const std::vector<std::pair<int, int>> expected = {
      {CMD_WriteBlock, 0}, {CMD_WriteBlock, 1}, {CMD_WriteBlock, 2}, {CMD_WriteBlock, 3}, {CMD_WritePage, 0x7C00},
      {CMD_ReadBlock, 0x7800}, {CMD_ReadBlock, 0x7880}, {CMD_ReadBlock, 0x7900}, {CMD_ReadBlock, 0x7980},
      {CMD_ReadBlock, 0x7A00}, {CMD_ReadBlock, 0x7A80}, {CMD_ReadBlock, 0x7B00}, {CMD_ReadBlock, 0x7B80},
      {CMD_ReadBlock, 0x7C00}, {CMD_ReadBlock, 0x7C80}, {CMD_ReadBlock, 0x7D00}, {CMD_ReadBlock, 0x7D80},
      {CMD_EraseCRC, 0x7D80}};
  EXPECT_EQ(wire, expected);
  EXPECT_FALSE(loader.resumePage().has_value());

  // A read-back that failed goes on reading from its page; kvnctl's --from-page starts writing there.
  loader.Start();
  int reads = 0;
  Drive([&](int, int code) -> std::optional<AnswerFault> {
    // The first four reads (page 0) pass. From the fifth, page 1's block 0, each read fails, so
    // resumePage is 1 and Resume starts by reading at 0x7A00 without writing.
    if (code == CMD_ReadBlock && ++reads > 4) return AnswerFault::BadCrc;
    return std::nullopt;
  });
  ASSERT_EQ(loader.resumePage(), std::optional<int>(1));
  loader.Resume();
  EXPECT_EQ(Taken(), CMD_ReadBlock);
  EXPECT_EQ(RecordAddress(), 0x7A00);
  loader.RequestStop();
  loader.OnResult(CMD_ReadBlock, 0);

  // Start(2) begins writing at page 2, with the bar at 1 + 4·2 = 9.
  loader.Start(2);
  EXPECT_EQ(Taken(), CMD_WriteBlock);
  EXPECT_EQ(observed.positions.back(), 1 + 4 * 2);
}

TEST_F(FlashLoaderTest, CancelStopsAfterTheCommandOnTheLineAndSaysWhatTheControllerHolds) {
  Choose({{0x0000, Pattern(1024, 1)}});
  loader.Start();
  // Block 0's result makes the loader place block 1.
  loader.OnResult(Taken(), 1);
  const int onTheLine = Taken();  // the engine has taken block 1
  // Block 1 is already taken, so Cancel waits for its result before ending and naming the page.
  loader.Cancel();
  EXPECT_TRUE(loader.running()) << "the command on the line still reports";
  loader.OnResult(onTheLine, 1);
  EXPECT_FALSE(loader.running());
  EXPECT_EQ(state.nextCommand.load(), 0);
  ASSERT_EQ(observed.messages.size(), 1u);
  EXPECT_EQ(observed.messages[0],
            "Загрузка остановлена.\nЭтап: запись, страница 0 (FLASH 0x7800).\n"
            "Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу.\n"
            "Загрузку можно продолжить с этой страницы.");
  EXPECT_EQ(loader.resumePage(), std::optional<int>(0));

  // A command nobody took (the link does not run) is taken back: the load ends at once.
  observed.messages.clear();
  loader.Start();
  // After Start the command is placed but not taken, so Cancel withdraws it and the load ends at
  // once.
  loader.Cancel();
  EXPECT_FALSE(loader.running());
  EXPECT_EQ(state.nextCommand.load(), 0);
  EXPECT_EQ(FirstLine(observed.messages.at(0)), "Загрузка остановлена.");
}

TEST_F(FlashLoaderTest, WindowCommandsAreRefusedWhileATransferRuns) {
  Choose({{0x0000, Pattern(16, 1)}});
  loader.Start();
  // While the transfer is active, PlaceCommand refuses other commands and leaves the placed write
  // untouched. After Abort it accepts them again.
  EXPECT_FALSE(state.PlaceCommand(CMD_ReadSettings));
  EXPECT_EQ(state.nextCommand.load(), CMD_WriteBlock) << "the flash command stays in place";
  loader.Abort();
  EXPECT_EQ(FirstLine(observed.messages.back()), "Ошибка при загрузке файла!");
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
  // Both block results came in before the stop took effect, so the block index stands after block
  // 1.
  EXPECT_EQ(loader.blockIndex(), 2) << "two blocks were written";
  EXPECT_TRUE(observed.messages.empty());
}

TEST_F(FlashLoaderTest, AnEngineStopEndsTheTransferAsAFailureUnlessAStopWasRequested) {
  Choose({{0x0000, Pattern(1024, 1)}});
  loader.Start();
  // Abort with no stop request counts as a failure with a reason line; after RequestStop it ends
  // quietly.
  loader.Abort();
  EXPECT_FALSE(loader.running());
  EXPECT_FALSE(state.TransferActive());
  ASSERT_EQ(observed.messages.size(), 1u);
  EXPECT_NE(observed.messages[0].find("Причина: связь с контроллером остановлена."), std::string::npos)
      << observed.messages[0];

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
  // The range is 58 pages × 4 = 232. So 5·100/232 ≈ 2.2 gives "2 %", 21·100/232 ≈ 9.05 gives "9
  // %", and 232 gives "100 %".
  EXPECT_EQ(FlashPercentText(5), "2 %");
  EXPECT_EQ(FlashPercentText(21), "9 %");
  EXPECT_EQ(FlashPercentText(232), "100 %");
}

}  // namespace
}  // namespace kvn::test
