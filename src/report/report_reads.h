// The reads a report waits for: every parameter block, the version, and then the status once more,
// so that the live state is as fresh as the blocks. A block whose read fails a few times is given
// up, and the report says so, instead of holding the rest back.
#pragma once

#include <array>
#include <map>
#include <string>

#include "link/blocks.h"

namespace kvn {

// Failed reads of one block before the report goes on without it.
inline constexpr int kReportReadTries = 3;

class ReportReads {
 public:
  ReportReads();

  // Counts `kind` as read already (the window holds a fresh copy of it); the status last, once
  // the others are had, counts as read after them.
  void Have(BlockKind kind);

  // A read came in; flag 1 of a read command's code.
  void NoteRead(int code);
  // The read of `code` failed; `reason` in the traffic monitor's words.
  void NoteFailure(int code, const std::string& reason);

  // After a status read: the read to place, or 0 when the engine's own cycle will read what is
  // missing. The engine reads the blocks in a fixed order after each status read and stalls on the
  // first that fails, so a block behind one given up must be asked for.
  int ReadToPlace() const;

  // Every block read or given up, and the status read after the last of them (or given up).
  bool Done() const;
  bool AnyRead() const;
  bool Read(BlockKind kind) const;
  // The blocks not read (given up, or not yet read when the reading stopped), each with the
  // reason of its last failed read; empty when none failed.
  std::map<BlockKind, std::string> Missing() const;
  // Blocks settled (read or given up) of all there are, for progress.
  int Settled() const;
  static constexpr int kBlocks = 5;

 private:
  struct Block {
    BlockKind kind;
    int code;
    bool read = false;
    int failures = 0;
    std::string reason;
    bool settled() const { return read || failures >= kReportReadTries; }
  };
  Block* Find(int code);
  const Block& Of(BlockKind kind) const;

  // In the engine's order after a status read; the status last.
  std::array<Block, kBlocks> blocks_;
  bool statusAfterSettled_ = false;
};

}  // namespace kvn
