// Loads a flash image into the controller: every non-empty 512-byte page in 128-byte blocks, then
// a read-back of every block written, then the checksum erase. One flash command is outstanding at
// a time; the next is placed when the engine reports the result of the last.
//
// A command whose answer failed on the line (no answer, bad CRC, garbage, another address) is
// placed again, up to kFlashRetries times: every command of the transfer is idempotent, and the
// read-back still decides whether the image is right. A transfer that fails or is cancelled before
// the checksum erase can be resumed from the page where it stopped.
//
// While a transfer runs the window's other commands are refused by LinkState::PlaceCommand, so
// none can silently replace a flash command that waits for its delay; they can be placed again
// once the transfer has ended.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hexload/flash_geometry.h"
#include "hexload/hex_reader.h"
#include "hexload/load_messages.h"
#include "link/link_state.h"

namespace kvn {

// What the load page (or kvnctl) shows of a transfer.
class FlashObserver {
 public:
  virtual ~FlashObserver() = default;
  // Before anything is sent: OK goes ahead, Cancel (or Escape) sends nothing.
  virtual bool confirmStart(const std::string& question) = 0;
  virtual void phaseChanged(const std::string& label) = 0;  // "Запись....", "Чтение....", "Выполнено"
  virtual void progressChanged(int position) = 0;           // 0..kFlashProgressEnd
  virtual void percentChanged(const std::string& text) = 0;  // "20 %"
  // The page in progress among the pages to load, and the retries so far.
  virtual void stepChanged(const FlashStep& /*step*/) {}
  // After a complete load, once the controller's version is read again: "Версия программы: 1.03 → 1.04".
  virtual void versionAfterLoad(const std::string& /*text*/) {}
  virtual void showMessage(const std::string& text) = 0;     // acknowledged with OK
  virtual void transferRunning(bool running) = 0;            // the Load button is disabled meanwhile
};

// How often one flash command is placed again after its answer failed on the line.
inline constexpr int kFlashRetries = 3;

// "%d %" of a progress position.
std::string FlashPercentText(int position);

class FlashLoader {
 public:
  FlashLoader(LinkState& state, FlashObserver& observer);

  // Reads a HEX file into the image. A rejected file is forgotten, with the message that says
  // where and why.
  bool ChooseFile(const std::string& path);
  bool fileLoaded() const { return fileLoaded_; }
  // The file chosen last; empty when it was rejected.
  const std::string& path() const { return path_; }
  const FlashImage& image() const { return *flashImage_; }
  // The bytes of the file chosen last that lie beyond the loadable offsets and are never sent.
  const std::vector<AddressRange>& ignoredRanges() const { return ignored_; }
  // The pages of the image that hold data and are written.
  int dataPages() const;

  // The Load button: asks the question that names the file, its pages, the bytes left out, the
  // controller and its firmware version, and starts the transfer of the image chosen last when
  // the answer is OK. Writing starts at image page fromPage (kvnctl's --from-page); the
  // read-back covers every data page.
  void Start(int fromPage = 0);
  // Goes on after a failure or a cancel from where it stopped, without asking again.
  void Resume();
  // The page a Resume starts from; none when there is nothing to resume.
  std::optional<int> resumePage() const;
  // A link result for the load receiver, handled on the owner's thread.
  void OnResult(int code, int flag);
  // The owner has taken a good version read. After a complete load the engine reads the version
  // again (its read flag is cleared as the checksum erase goes out), and the loader shows the new
  // version beside the one the question named.
  void OnVersionRead();
  bool running() const { return running_; }
  // The last transfer went through to the checksum erase.
  bool completed() const { return completed_; }
  // Ends the transfer after the command in progress: its result is taken, nothing more is placed.
  // Quietly: the owner is going away.
  void RequestStop();
  // The Cancel button: ends the transfer after the command in progress and says where it stopped
  // and what the controller holds. At once when the link no longer runs and no result can come.
  void Cancel();
  // Ends a transfer whose results will never come (the engine is being stopped): quietly when a
  // stop was requested, else as a failure.
  void Abort();

  // Where the transfer stands. While writing, blockIndex counts the blocks of the page sent;
  // while reading back, it is the block being verified.
  int pageIndex() const { return pageIndex_; }
  int blockIndex() const { return blockIndex_; }
  int retries() const { return retries_; }
  // How the last transfer ended when it did not complete; none after a complete one.
  const std::optional<FlashStop>& lastStop() const { return stop_; }

 private:
  void Begin(FlashPhase phase, int page);
  void BlockWritten();
  void PageWritten();
  void StartReadBack();
  void BlockVerified();
  void Failed(int code);
  bool StopHere();
  int FindDataPage();
  int PrepareWriteBlock();
  void PrepareWritePage();
  int PrepareReadAddress();
  bool VerifyReadBlock() const;
  void Place(int code);
  void ShowPosition();
  void ShowStep();
  void Finish();
  FlashStop StopAt(FlashStopCause cause) const;
  void Stop(FlashStop stop);
  int Offset() const { return kFlashPageSize * pageIndex_ + kFlashBlockSize * blockIndex_; }
  int PageOrdinal() const;

  LinkState& state_;
  FlashObserver& observer_;
  std::unique_ptr<FlashImage> flashImage_;
  std::unique_ptr<HexCoverage> written_;
  std::vector<AddressRange> ignored_;
  std::string path_;
  bool fileLoaded_ = false;
  bool running_ = false;
  bool completed_ = false;
  bool stopRequested_ = false;
  bool stopReported_ = false;  // a Cancel: the stop is told like a failure
  FlashPhase phase_ = FlashPhase::Writing;
  int pageIndex_ = 0;
  int blockIndex_ = 0;
  int attempts_ = 0;  // failed tries of the command in progress
  int retries_ = 0;   // of the whole transfer
  std::optional<FlashStop> stop_;
  std::optional<VersionBlock> versionBefore_;  // as the question named it
  bool awaitingVersion_ = false;
};

}  // namespace kvn
