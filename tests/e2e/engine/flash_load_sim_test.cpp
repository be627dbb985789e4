// Whole flash loads into the simulated controller, through the engine and the real serial code,
// with real 10 ms ticks: a clean line, a line that spoils answers, and one that spoils every
// read-back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "hexload/flash_loader.h"
#include "link/commands.h"
#include "link/engine.h"
#include "link/exchange_log.h"
#include "link/link_statistics.h"
#include "link/tick_clock.h"
#include "sim/simulator.h"
#include "tests/support/link_harness.h"
#include "tests/support/hex_file.h"

namespace kvn::test {
namespace {

using namespace std::chrono_literals;

// An observer that agrees to every start and keeps only the phase labels and messages the loader
// shows; progress and running state are ignored.
struct Shown : FlashObserver {
  std::vector<std::string> phases, messages;
  bool confirmStart(const std::string&) override { return true; }
  void phaseChanged(const std::string& label) override { phases.push_back(label); }
  void progressChanged(int) override {}
  void percentChanged(const std::string&) override {}
  void showMessage(const std::string& text) override { messages.push_back(text); }
  void transferRunning(bool) override {}
};

class FlashLoadSimTest : public ::testing::Test {
 protected:
  // Loader results come back through queue, set as the load window. The temporary directory
  // carries the process id, so concurrent runs do not share hex files. The TickClock gives real 10
  // ms ticks before the engine starts.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    setenv("KVN_COM1", sim.devicePath().c_str(), 1);
    state.loadWnd.set(&queue);
    dir = std::filesystem::temp_directory_path() / ("kvn-flash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ticker.Start();
    ASSERT_TRUE(engine.Start());
  }
  void TearDown() override {
    // The clock stops before the engine, and loadWnd is cleared so that nothing is posted to the
    // queue once the fixture is gone.
    ticker.Stop();
    engine.Stop();
    sim.stop();
    state.loadWnd.set(nullptr);
    std::filesystem::remove_all(dir);
  }

  // Feeds the loader its results until the transfer has ended.
  void RunTransfer(bool resume = false) {
    // Resume goes on from the page where the last failed load stopped; Start begins at the first
    // page.
    resume ? loader.Resume() : loader.Start();
    Post result;
    while (loader.running()) {
      // Each result is fed back to the loader, which then sends its next step. A 10-second gap
      // without a result fails the test.
      ASSERT_TRUE(queue.Next(result)) << "no result for 10 s";
      loader.OnResult(result.first, result.second);
    }
  }

  sim::Simulator sim;
  LinkState state;
  LinkEngine engine{state};
  TickClock ticker{state};
  ResultQueue queue;
  Shown shown;
  FlashLoader loader{state, shown};
  std::filesystem::path dir;
};

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> bytes(n);
  // Deterministic bytes that vary with position and seed, so a misplaced or repeated block shows
  // up as a mismatch.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 5));
  return bytes;
}

TEST_F(FlashLoadSimTest, AMultiPageImageEndsUpInTheControllersFlash) {
  const std::string path = (dir / "firmware.hex").string();
  // With 512-byte pages, 700 bytes from 0 cover pages 0 and 1, 0x0A10 lies in page 5, and 0x7200
  // lies in page 57. These are the four page writes checked below.
  WriteHexFile(path, {{0x0000, Pattern(700, 1)}, {0x0A10, Pattern(40, 2)}, {0x7200, Pattern(512, 3)}});
  ASSERT_TRUE(loader.ChooseFile(path));
  RunTransfer();
  EXPECT_TRUE(shown.messages.empty()) << shown.messages.front();
  EXPECT_EQ(shown.phases, (std::vector<std::string>{"Запись....", "Чтение....", "Выполнено"}));

  const std::vector<std::uint8_t> flash = sim.device().flash();
  // Every page is compared against the loader's image, including pages the file left out.
  for (int offset = 0; offset < kFlashPages * kFlashPageSize; ++offset) {
    ASSERT_EQ(flash[kFlashBase + offset], loader.image()[offset]) << "flash address " << kFlashBase + offset;
  }
  // The loader is done when the erase goes out; the device acts on it a moment later.
  EXPECT_TRUE(sim.log().waitUntil(
      [](const auto& entries) { return !entries.empty() && entries.back().command == "flash-erase"; }, 5s));
  // Checks that the checksum erase took effect in the device.
  EXPECT_TRUE(sim.device().checksumErased());
  std::size_t pageWrites = 0;
  for (const auto& entry : sim.log().entries()) pageWrites += entry.command == "flash-page";
  EXPECT_EQ(pageWrites, 4u) << "pages 0, 1, 5 and 57";
}

TEST_F(FlashLoadSimTest, AReadBackFaultStopsTheLoadBeforeTheChecksumErase) {
  const std::string path = (dir / "firmware.hex").string();
  WriteHexFile(path, {{0x0200, Pattern(512, 4)}});
  ASSERT_TRUE(loader.ChooseFile(path));
  // Every flash read-back is spoiled, since the rule has no count.
  sim.faults().add(*sim::ParseFaultRule("bad-crc@flash-read", nullptr));
  RunTransfer();
  ASSERT_EQ(shown.messages.size(), 1u);
  // The message gives the stage, the page and block with their flash addresses, the reason with
  // the try count, that the checksum is kept, and that the load can resume from that page.
  EXPECT_EQ(shown.messages[0],
            "Ошибка при чтении FLASH!\nЭтап: чтение, страница 1 (FLASH 0x7A00), блок 0 (0x7A00).\n"
            "Причина: Ошибка CRC (CMD_ReadBlock, попыток: 4).\n"
            "Контрольная сумма не стёрта, контроллер сохраняет прежнюю программу.\n"
            "Загрузку можно продолжить с этой страницы.");
  std::size_t reads = 0;
  for (const auto& entry : sim.log().entries()) reads += entry.command == "flash-read";
  // Four reads: the first and three retries, after which the load stops.
  EXPECT_EQ(reads, 4u) << "the read and three retries";
  // The checksum erase never went out, so the controller keeps its previous program.
  EXPECT_FALSE(sim.device().checksumErased());
}

bool FlashHolds(sim::Simulator& sim, const FlashImage& image) {
  const std::vector<std::uint8_t> flash = sim.device().flash();
  // Compares the image up to kFlashLoadableEnd with the controller's flash starting at kFlashBase.
  return std::equal(image.begin(), image.begin() + kFlashLoadableEnd, flash.begin() + kFlashBase);
}

TEST_F(FlashLoadSimTest, AFullImageLoadsOverALineThatSpoilsTwoPercentOfTheAnswers) {
  const std::string path = (dir / "firmware.hex").string();
  WriteHexFile(path, {{0x0000, Pattern(kFlashLoadableEnd, 5)}});
  ASSERT_TRUE(loader.ChooseFile(path));
  // About one answer in fifty gets a CRC fault.
  sim.faults().add(*sim::ParseFaultRule("bad-crc:0.02", nullptr));
  ExchangeLog log(8192);
  state.exchangeLog = &log;
  RunTransfer();
  EXPECT_TRUE(shown.messages.empty()) << shown.messages.front();
  // If nothing was spoiled, the retry path went untested.
  EXPECT_GT(loader.retries(), 0) << "the line spoiled nothing: the test proves nothing";
  // Every try is an exchange of its own in the records the monitor and the statistics read.
  ASSERT_EQ(state.SwapExchangeLog(nullptr), &log);
  std::vector<ExchangeRecord> records;
  log.Drain(records);
  LinkStatistics statistics;
  for (const ExchangeRecord& record : records) statistics.Add(record);
  std::uint64_t spoiledFlash = 0;
  // Each retry follows one spoiled answer to a block write, page write or block read, so their CRC
  // counts together must equal the loader's retries.
  for (const int code : {CMD_WriteBlock, CMD_WritePage, CMD_ReadBlock}) {
    spoiledFlash += statistics.ByCommand()[code].byVerdict[static_cast<std::size_t>(ExchangeVerdict::Crc)];
  }
  EXPECT_EQ(spoiledFlash, static_cast<std::uint64_t>(loader.retries()));
  // Four good block writes per page, over all kFlashPages pages.
  EXPECT_EQ(statistics.ByCommand()[CMD_WriteBlock].good, 4u * kFlashPages);
  EXPECT_TRUE(FlashHolds(sim, loader.image()));
  EXPECT_TRUE(sim.log().waitUntil(
      [](const auto& entries) { return !entries.empty() && entries.back().command == "flash-erase"; }, 5s));
}

TEST_F(FlashLoadSimTest, AtTwentyPercentALoadThatFailsGoesOnFromItsPageUntilItIsComplete) {
  const std::string path = (dir / "firmware.hex").string();
  WriteHexFile(path, {{0x0000, Pattern(6 * kFlashPageSize, 6)}});
  ASSERT_TRUE(loader.ChooseFile(path));
  // A fifth of the answers get a bad CRC and one in twenty gets silence, so loads fail after their
  // retries and must be resumed.
  sim.faults().add(*sim::ParseFaultRule("bad-crc:0.2", nullptr));
  sim.faults().add(*sim::ParseFaultRule("silence:0.05", nullptr));
  RunTransfer();
  // At most ten resumes. Each failed load must leave a resume page, say that loading can continue,
  // and keep the checksum unerased.
  for (int resumes = 0; !shown.messages.empty() && resumes < 10; ++resumes) {
    ASSERT_TRUE(loader.resumePage().has_value()) << shown.messages.back();
    EXPECT_NE(shown.messages.back().find("Загрузку можно продолжить с этой страницы."), std::string::npos);
    EXPECT_FALSE(sim.device().checksumErased());
    // Messages are cleared so that the loop ends once a resumed load shows none.
    shown.messages.clear();
    RunTransfer(true);
  }
  EXPECT_TRUE(shown.messages.empty()) << shown.messages.front();
  // The last phase shown is the completed one.
  EXPECT_EQ(shown.phases.back(), "Выполнено");
  EXPECT_TRUE(FlashHolds(sim, loader.image()));
}

}  // namespace
}  // namespace kvn::test
