// Loads a flash image into the controller: every non-empty 512-byte page in 128-byte blocks, then
// a read-back of every block written, then the checksum erase. One flash command is outstanding at
// a time; the next is placed when the engine reports the result of the last.
//
// While a transfer runs the window's other commands are refused by LinkState::PlaceCommand, so
// none can silently replace a flash command that waits for its delay; they can be placed again
// once the transfer has ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hexload/hex_reader.h"
#include "hexload/load_messages.h"
#include "link/link_state.h"

namespace kvn {

// What the load page (or kvnctl) shows of a transfer.
class FlashObserver {
 public:
  virtual ~FlashObserver() = default;
  virtual void phaseChanged(const std::string& label) = 0;  // "Запись....", "Чтение....", "Выполнено"
  virtual void progressChanged(int position) = 0;           // 0..kFlashProgressEnd
  virtual void percentChanged(const std::string& text) = 0;  // "20 %"
  virtual void showMessage(const std::string& text) = 0;     // acknowledged with OK
  virtual void transferRunning(bool running) = 0;            // the Load button is disabled meanwhile
};

inline constexpr int kFlashBlockSize = 128;
inline constexpr int kFlashPageSize = 512;
inline constexpr int kFlashPages = 58;  // image offsets 0x0000..0x73FF
inline constexpr int kFlashLoadableEnd = kFlashPages * kFlashPageSize;
inline constexpr int kFlashProgressEnd = kFlashPages * 4;
inline constexpr int kFlashBase = 0x7800;  // flash address of image offset 0

// "%d %" of a progress position.
std::string FlashPercentText(int position);

class FlashLoader {
 public:
  FlashLoader(LinkState& state, FlashObserver& observer);

  // Reads a HEX file into the image. A rejected file is forgotten, with the message that says
  // where and why.
  bool ChooseFile(const std::string& path);
  bool fileLoaded() const { return fileLoaded_; }
  const FlashImage& image() const { return *flashImage_; }
  // The bytes of the file chosen last that lie beyond the loadable offsets and are never sent.
  const std::vector<AddressRange>& ignoredRanges() const { return ignored_; }

  // The Load button: starts a transfer of the image chosen last, after saying which of the
  // file's bytes it leaves out.
  void Start();
  // A link result for the load receiver, handled on the owner's thread.
  void OnResult(int code, int flag);
  bool running() const { return running_; }
  // Ends the transfer after the command in progress: its result is taken, nothing more is placed.
  void RequestStop();
  // Ends a transfer whose results will never come (the engine is being stopped): quietly when a
  // stop was requested, else as a failure.
  void Abort();

  // Where the transfer stands. While writing, blockIndex counts the blocks of the page sent;
  // while reading back, it is the block being verified.
  int pageIndex() const { return pageIndex_; }
  int blockIndex() const { return blockIndex_; }

 private:
  void BlockWritten();
  void PageWritten();
  void BlockVerified();
  bool StopHere();
  int FindDataPage();
  int PrepareWriteBlock();
  void PrepareWritePage();
  int PrepareReadAddress();
  bool VerifyReadBlock() const;
  void Place(int code);
  void ShowPosition();
  void Finish();
  void Fail(const char* message);
  int Offset() const { return kFlashPageSize * pageIndex_ + kFlashBlockSize * blockIndex_; }

  LinkState& state_;
  FlashObserver& observer_;
  std::unique_ptr<FlashImage> flashImage_;
  std::unique_ptr<HexCoverage> written_;
  std::vector<AddressRange> ignored_;
  bool fileLoaded_ = false;
  bool running_ = false;
  bool stopRequested_ = false;
  int pageIndex_ = 0;
  int blockIndex_ = 0;
};

}  // namespace kvn
