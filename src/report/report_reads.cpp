/*
 * Tracks, for each of the five blocks, whether it was read, how often its read failed and the last
 * reason, fed by NoteRead and NoteFailure as link results arrive. blocks_ is kept in the engine's
 * read order with the status last, and each `blocks_.end() - 1` range relies on that order to look
 * at the other four only. statusAfterSettled_ records a status read taken once the others were
 * settled.
 */
#include "report/report_reads.h"

#include <algorithm>

#include "link/commands.h"

namespace kvn {

ReportReads::ReportReads()
    : blocks_{Block{BlockKind::Calibration, CMD_ReadCalibrate, false, 0, {}},
              Block{BlockKind::Regulation, CMD_ReadRegulate, false, 0, {}},
              Block{BlockKind::Settings, CMD_ReadSettings, false, 0, {}},
              Block{BlockKind::Version, CMD_ReadVersion, false, 0, {}},
              Block{BlockKind::Status, CMD_ReadStatus, false, 0, {}}} {}

// Codes of other commands give nullptr, so NoteRead and NoteFailure ignore them.
ReportReads::Block* ReportReads::Find(int code) {
  const auto found = std::find_if(blocks_.begin(), blocks_.end(), [code](const Block& b) { return b.code == code; });
  return found == blocks_.end() ? nullptr : &*found;
}

// The match is dereferenced without a check, so kind must be one of the five in blocks_.
const ReportReads::Block& ReportReads::Of(BlockKind kind) const {
  return *std::find_if(blocks_.begin(), blocks_.end(), [kind](const Block& b) { return b.kind == kind; });
}

void ReportReads::Have(BlockKind kind) {
  for (const Block& block : blocks_) {
    if (block.kind == kind) NoteRead(block.code);
  }
}

void ReportReads::NoteRead(int code) {
  Block* block = Find(code);
  if (block == nullptr) return;
  // Taken before this read is marked, so a status read counts only when the four others were
  // already settled.
  const bool othersSettled = std::all_of(blocks_.begin(), blocks_.end() - 1, [](const Block& b) { return b.settled(); });
  if (code == CMD_ReadStatus) {
    if (othersSettled) statusAfterSettled_ = true;
  } else if (!block->read) {
    // A block read after the status: the live state must be read again behind it.
    statusAfterSettled_ = false;
  }
  block->read = true;
}

void ReportReads::NoteFailure(int code, const std::string& reason) {
  Block* block = Find(code);
  // Failures of a block already read are ignored. Only the failure that reaches kReportReadTries
  // gives the block up and clears the flag; later failures change the reason alone.
  if (block == nullptr || block->read) return;
  ++block->failures;
  block->reason = reason;
  if (block->failures == kReportReadTries) statusAfterSettled_ = false;
}

int ReportReads::ReadToPlace() const {
  bool behindGivenUp = false;
  // Example: calibration given up and regulation unread gives CMD_ReadRegulate; calibration read
  // and regulation unread gives 0, since the engine reads regulation next by itself.
  for (auto block = blocks_.begin(); block != blocks_.end() - 1; ++block) {
    if (block->settled()) {
      if (!block->read) behindGivenUp = true;
      continue;
    }
    return behindGivenUp ? block->code : 0;
  }
  return 0;
}

bool ReportReads::Done() const {
  const bool othersSettled = std::all_of(blocks_.begin(), blocks_.end() - 1, [](const Block& b) { return b.settled(); });
  const Block& status = blocks_.back();
  // A status given up unread also counts as done, so a status read that keeps failing does not
  // hold the report back.
  return othersSettled && (statusAfterSettled_ || (!status.read && status.settled()));
}

bool ReportReads::AnyRead() const {
  return std::any_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.read; });
}

bool ReportReads::Read(BlockKind kind) const { return Of(kind).read; }

std::map<BlockKind, std::string> ReportReads::Missing() const {
  std::map<BlockKind, std::string> missing;
  for (const Block& block : blocks_) {
    if (!block.read) missing[block.kind] = block.reason;
  }
  return missing;
}

int ReportReads::Settled() const {
  return static_cast<int>(std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.settled(); }));
}

}  // namespace kvn
