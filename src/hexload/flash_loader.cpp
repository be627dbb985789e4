#include "hexload/flash_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/commands.h"

namespace kvn {

std::string FlashPercentText(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%d %c", position * 100 / kFlashProgressEnd, '%');
  return text;
}

FlashLoader::FlashLoader(LinkState& state, FlashObserver& observer)
    : state_(state),
      observer_(observer),
      flashImage_(std::make_unique<FlashImage>()),
      written_(std::make_unique<HexCoverage>()) {
  flashImage_->fill(0);
}

bool FlashLoader::ChooseFile(const std::string& path) {
  const HexReadResult result = ParseHexFile(path, *flashImage_, written_.get());
  fileLoaded_ = result.accepted();
  ignored_ = fileLoaded_ ? IgnoredRanges(*written_, kFlashLoadableEnd) : std::vector<AddressRange>{};
  if (!fileLoaded_) observer_.showMessage(HexRejectionText(result));
  return fileLoaded_;
}

void FlashLoader::Start() {
  if (running_) return;
  if (!fileLoaded_) {
    observer_.showMessage("Неободимо выбрать HEX файл для загрузки!");
    return;
  }
  blockIndex_ = 0;
  pageIndex_ = 0;
  // Bytes the file sets beyond the loaded offsets are named before anything is sent, so that a
  // file built for another address range does not pass for loaded.
  const std::string ignored = ignored_.empty() ? std::string() : IgnoredDataText(ignored_, kFlashLoadableEnd);
  if (FindDataPage() < 0) {
    const std::string nothing = "Нет данных для загрузки!";
    observer_.showMessage(ignored.empty() ? nothing : nothing + "\n" + ignored);
    return;
  }
  if (!ignored.empty()) observer_.showMessage(ignored);
  running_ = true;
  state_.SetTransferActive(true);
  observer_.transferRunning(true);
  PrepareWriteBlock();
  observer_.phaseChanged("Запись....");
  ShowPosition();
  observer_.percentChanged(FlashPercentText(blockIndex_ + 4 * pageIndex_));
  Place(CMD_WriteBlock);
}

void FlashLoader::OnResult(int code, int flag) {
  if (!running_) return;
  switch (code) {
    case CMD_WriteBlock:
    case CMD_WritePage:
      if (flag == 0) {
        observer_.progressChanged(0);
        Fail("Ошибка при загрузке файла!");
      } else if (!StopHere()) {
        code == CMD_WriteBlock ? BlockWritten() : PageWritten();
      }
      return;
    case CMD_ReadBlock:
      if (flag == 0 || !VerifyReadBlock()) {
        observer_.progressChanged(0);
        observer_.percentChanged(FlashPercentText(0));
        Fail("Ошибка при чтении FLASH!");
      } else if (!StopHere()) {
        BlockVerified();
      }
      return;
    case CMD_EraseCRC:  // reported as it goes out; the controller does not answer it
      observer_.phaseChanged("Выполнено");
      observer_.progressChanged(kFlashProgressEnd);
      observer_.percentChanged(FlashPercentText(kFlashProgressEnd));
      Finish();
      return;
    default:
      return;
  }
}

void FlashLoader::BlockWritten() {
  if (PrepareWriteBlock() > 0) {
    ShowPosition();
    Place(CMD_WriteBlock);
  } else {
    PrepareWritePage();
    Place(CMD_WritePage);
  }
}

void FlashLoader::PageWritten() {
  blockIndex_ = 0;
  ++pageIndex_;
  if (FindDataPage() >= 0) {
    PrepareWriteBlock();
    ShowPosition();
    observer_.percentChanged(FlashPercentText(blockIndex_ + 4 * pageIndex_));
    Place(CMD_WriteBlock);
    return;
  }
  // Every data page is written: read them all back, from the first.
  blockIndex_ = 0;
  pageIndex_ = 0;
  FindDataPage();
  PrepareReadAddress();
  observer_.phaseChanged("Чтение....");
  observer_.progressChanged(kFlashProgressEnd);
  observer_.percentChanged(FlashPercentText(kFlashProgressEnd));
  Place(CMD_ReadBlock);
}

void FlashLoader::BlockVerified() {
  ++blockIndex_;
  if (PrepareReadAddress() >= 0) {
    ShowPosition();
    Place(CMD_ReadBlock);
    return;
  }
  blockIndex_ = 0;
  ++pageIndex_;
  if (FindDataPage() >= 0) {
    PrepareReadAddress();
    ShowPosition();
    observer_.percentChanged(FlashPercentText(blockIndex_ + 4 * pageIndex_));
    Place(CMD_ReadBlock);
    return;
  }
  Place(CMD_EraseCRC);
}

// After a stop request the transfer ends with the result just taken; pageIndex and blockIndex
// then say how far it got.
bool FlashLoader::StopHere() {
  if (!stopRequested_) return false;
  Finish();
  return true;
}

// From pageIndex on, the first page that holds a byte other than 0xFF; -1 (and pageIndex at the
// end) when there is none.
int FlashLoader::FindDataPage() {
  for (; pageIndex_ < kFlashPages; ++pageIndex_) {
    const auto page = flashImage_->begin() + kFlashPageSize * pageIndex_;
    if (std::any_of(page, page + kFlashPageSize, [](std::uint8_t b) { return b != 0xFF; })) return pageIndex_;
  }
  return -1;
}

// flashRecord for CMD_WriteBlock: 00, block number, the block's 128 image bytes.
int FlashLoader::PrepareWriteBlock() {
  if (blockIndex_ >= 4) return -1;
  state_.flashRecord[0] = 0x00;
  state_.flashRecord[1] = static_cast<std::uint8_t>(blockIndex_);
  std::memcpy(state_.flashRecord.data() + 2, flashImage_->data() + Offset(), kFlashBlockSize);
  return ++blockIndex_;
}

// flashRecord for CMD_WritePage: the page's flash address, high byte first.
void FlashLoader::PrepareWritePage() {
  const int address = kFlashBase + kFlashPageSize * pageIndex_;
  state_.flashRecord[0] = static_cast<std::uint8_t>(address >> 8);
  state_.flashRecord[1] = static_cast<std::uint8_t>(address & 0xFF);
}

// flashRecord for CMD_ReadBlock: the block's flash address, high byte first.
int FlashLoader::PrepareReadAddress() {
  if (blockIndex_ >= 4) return -1;
  const int address = kFlashBase + Offset();
  state_.flashRecord[0] = static_cast<std::uint8_t>(address >> 8);
  state_.flashRecord[1] = static_cast<std::uint8_t>(address & 0xFF);
  return blockIndex_;
}

bool FlashLoader::VerifyReadBlock() const {
  return std::memcmp(state_.readBack.data(), flashImage_->data() + Offset(), kFlashBlockSize) == 0;
}

void FlashLoader::Place(int code) { state_.PlaceFlashCommand(code); }

void FlashLoader::RequestStop() {
  if (running_) stopRequested_ = true;
}

void FlashLoader::Abort() {
  if (!running_) return;
  if (stopRequested_) {
    Finish();
  } else {
    Fail("Ошибка при загрузке файла!");
  }
}

void FlashLoader::ShowPosition() { observer_.progressChanged(blockIndex_ + 4 * pageIndex_); }

void FlashLoader::Finish() {
  running_ = false;
  stopRequested_ = false;
  state_.SetTransferActive(false);
  observer_.transferRunning(false);
}

void FlashLoader::Fail(const char* message) {
  Finish();
  observer_.showMessage(message);
}

}  // namespace kvn
