#include "hexload/flash_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "link/commands.h"

namespace kvn {
namespace {

bool HoldsData(const FlashImage& image, int page) {
  const auto first = image.begin() + kFlashPageSize * page;
  return std::any_of(first, first + kFlashPageSize, [](std::uint8_t b) { return b != 0xFF; });
}

// A failure the line may have caused; an exception is the controller's own refusal and comes
// again.
bool WorthAnotherTry(AnswerFault fault) { return fault != AnswerFault::Exception; }

long long FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long long>(size);
}

}  // namespace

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
  path_ = fileLoaded_ ? path : std::string();
  stop_.reset();  // a stop of another image is nothing to resume
  if (!fileLoaded_) observer_.showMessage(HexRejectionText(result));
  return fileLoaded_;
}

int FlashLoader::dataPages() const {
  int pages = 0;
  for (int page = 0; page < kFlashPages; ++page) pages += HoldsData(*flashImage_, page) ? 1 : 0;
  return pages;
}

void FlashLoader::Start(int fromPage) {
  if (running_) return;
  if (!fileLoaded_) {
    observer_.showMessage("Неободимо выбрать HEX файл для загрузки!");
    return;
  }
  blockIndex_ = 0;
  pageIndex_ = std::clamp(fromPage, 0, kFlashPages);
  if (FindDataPage() < 0) {
    observer_.showMessage(NothingToLoadText(ignored_));
    return;
  }
  // The bytes left out are named in the question, so that a file built for another address range
  // does not pass for loaded; Cancel sends nothing.
  LoadQuestion question;
  question.path = path_;
  question.fileSize = FileSize(path_);
  question.pages = dataPages();
  question.ignored = ignored_;
  question.address = state_.deviceAddress.load();
  if (state_.versionRead.load()) {
    VersionBlock version;
    state_.CopyBlock(state_.versionData, version);
    question.version = version;
  }
  if (!observer_.confirmStart(LoadQuestionText(question))) return;
  versionBefore_ = question.version;
  retries_ = 0;
  Begin(FlashPhase::Writing, pageIndex_);
}

std::optional<int> FlashLoader::resumePage() const {
  if (running_ || !stop_) return std::nullopt;
  return stop_->page;
}

void FlashLoader::Resume() {
  if (running_ || !stop_ || !fileLoaded_) return;
  // A block that read back wrong is written again, not read again.
  const bool rewrite = stop_->cause == FlashStopCause::Mismatch;
  Begin(rewrite ? FlashPhase::Writing : stop_->phase, stop_->page);
}

void FlashLoader::Begin(FlashPhase phase, int page) {
  running_ = true;
  completed_ = false;
  awaitingVersion_ = false;
  stopRequested_ = false;
  stopReported_ = false;
  attempts_ = 0;
  stop_.reset();
  state_.SetTransferActive(true);
  observer_.transferRunning(true);
  phase_ = phase;
  pageIndex_ = page;
  blockIndex_ = 0;
  FindDataPage();
  if (phase == FlashPhase::Writing) {
    PrepareWriteBlock();
    observer_.phaseChanged("Запись....");
  } else {
    PrepareReadAddress();
    observer_.phaseChanged("Чтение....");
  }
  ShowPosition();
  observer_.percentChanged(FlashPercentText(blockIndex_ + 4 * pageIndex_));
  ShowStep();
  Place(phase == FlashPhase::Writing ? CMD_WriteBlock : CMD_ReadBlock);
}

void FlashLoader::OnResult(int code, int flag) {
  if (!running_) return;
  switch (code) {
    case CMD_WriteBlock:
    case CMD_WritePage:
      if (flag == 0) {
        Failed(code);
        return;
      }
      attempts_ = 0;
      if (!StopHere()) code == CMD_WriteBlock ? BlockWritten() : PageWritten();
      return;
    case CMD_ReadBlock:
      if (flag == 0) {
        Failed(code);
        return;
      }
      attempts_ = 0;
      if (!VerifyReadBlock()) {
        Stop(StopAt(FlashStopCause::Mismatch));
      } else if (!StopHere()) {
        BlockVerified();
      }
      return;
    case CMD_EraseCRC:  // reported as it goes out; the controller does not answer it
      state_.versionRead = false;
      awaitingVersion_ = true;
      observer_.phaseChanged("Выполнено");
      observer_.progressChanged(kFlashProgressEnd);
      observer_.percentChanged(FlashPercentText(kFlashProgressEnd));
      Finish();
      completed_ = true;
      observer_.transferRunning(false);
      return;
    default:
      return;
  }
}

void FlashLoader::OnVersionRead() {
  if (!awaitingVersion_ || running_) return;
  awaitingVersion_ = false;
  VersionBlock version;
  state_.CopyBlock(state_.versionData, version);
  observer_.versionAfterLoad(VersionAfterLoadText(versionBefore_, version));
}

// The engine has written why the exchange failed before it reported the failure, and performs
// nothing until the command is placed again or its short pause after a flash command ends.
void FlashLoader::Failed(int code) {
  const auto fault = static_cast<AnswerFault>(state_.lastFailureFault.load());
  const std::uint8_t detail = state_.lastFailureDetail.load();
  if (WorthAnotherTry(fault) && attempts_ < kFlashRetries && !stopRequested_) {
    ++attempts_;
    ++retries_;
    ShowStep();
    Place(code);  // flashRecord still holds what the command sent
    return;
  }
  FlashStop stop = StopAt(FlashStopCause::LinkFailure);
  stop.code = code;
  stop.fault = fault;
  stop.detail = detail;
  stop.tries = attempts_ + 1;
  Stop(stop);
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
    ShowStep();
    Place(CMD_WriteBlock);
    return;
  }
  StartReadBack();
}

// Every data page is written: read them all back, from the first.
void FlashLoader::StartReadBack() {
  phase_ = FlashPhase::Reading;
  blockIndex_ = 0;
  pageIndex_ = 0;
  FindDataPage();
  PrepareReadAddress();
  observer_.phaseChanged("Чтение....");
  observer_.progressChanged(kFlashProgressEnd);
  observer_.percentChanged(FlashPercentText(kFlashProgressEnd));
  ShowStep();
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
    ShowStep();
    Place(CMD_ReadBlock);
    return;
  }
  Place(CMD_EraseCRC);
}

// After a stop request the transfer ends with the result just taken; pageIndex and blockIndex
// then say how far it got, and a cancel goes on from that page.
bool FlashLoader::StopHere() {
  if (!stopRequested_) return false;
  if (!stopReported_) {
    Finish();
    observer_.transferRunning(false);
    return true;
  }
  Stop(StopAt(FlashStopCause::Cancelled));
  return true;
}

// From pageIndex on, the first page that holds a byte other than 0xFF; -1 (and pageIndex at the
// end) when there is none.
int FlashLoader::FindDataPage() {
  for (; pageIndex_ < kFlashPages; ++pageIndex_) {
    if (HoldsData(*flashImage_, pageIndex_)) return pageIndex_;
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

void FlashLoader::Cancel() {
  if (!running_) return;
  stopRequested_ = true;
  stopReported_ = true;
  // A command the engine has not taken (it is not running, or the port never opened) is taken
  // back: no result would come for it.
  for (const int code : {CMD_WriteBlock, CMD_WritePage, CMD_ReadBlock}) {
    int placed = code;
    if (state_.nextCommand.compare_exchange_strong(placed, 0)) {
      StopHere();
      return;
    }
  }
}

void FlashLoader::Abort() {
  if (!running_) return;
  if (stopRequested_) {
    StopHere();
    return;
  }
  Stop(StopAt(FlashStopCause::LinkGone));
}

void FlashLoader::ShowPosition() { observer_.progressChanged(blockIndex_ + 4 * pageIndex_); }

int FlashLoader::PageOrdinal() const {
  int ordinal = 0;
  for (int page = 0; page <= pageIndex_ && page < kFlashPages; ++page) ordinal += HoldsData(*flashImage_, page) ? 1 : 0;
  return ordinal;
}

void FlashLoader::ShowStep() {
  FlashStep step;
  step.phase = phase_;
  step.page = pageIndex_;
  step.ordinal = PageOrdinal();
  step.pages = dataPages();
  step.retries = retries_;
  observer_.stepChanged(step);
}

// The transfer no longer runs: results still on their way find it ended. The owner is told
// after whatever message there is.
void FlashLoader::Finish() {
  running_ = false;
  stopRequested_ = false;
  stopReported_ = false;
  state_.SetTransferActive(false);
}

// The message comes first; then the bar of a failed transfer goes back to 0 and the buttons come
// back.
// Where the load stands, for a stop of this cause.
FlashStop FlashLoader::StopAt(FlashStopCause cause) const {
  FlashStop stop;
  stop.cause = cause;
  stop.phase = phase_;
  stop.page = pageIndex_;
  stop.block = blockIndex_;
  return stop;
}

void FlashLoader::Stop(FlashStop stop) {
  stop_ = stop;
  Finish();
  observer_.showMessage(FlashStopText(stop));
  if (stop.cause != FlashStopCause::Cancelled) {
    observer_.progressChanged(0);
    if (stop.phase == FlashPhase::Reading) observer_.percentChanged(FlashPercentText(0));
  }
  observer_.transferRunning(false);
}

}  // namespace kvn
