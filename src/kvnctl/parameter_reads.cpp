/*
 * Each of the three block reads comes off a list as it succeeds, with progress shown after each,
 * and the conversation steps until the list is empty.
 */
#include "kvnctl/parameter_reads.h"

#include <algorithm>
#include <vector>

#include "kvnctl/progress.h"
#include "link/commands.h"

namespace kvn::cli {

void AwaitParameterBlocks(Conversation& link, const std::string& task) {
  struct BlockRead {
    const char* name;
    int code;
  };
  std::vector<BlockRead> missing = {
      {"settings", CMD_ReadSettings}, {"calibration", CMD_ReadCalibrate}, {"regulation", CMD_ReadRegulate}};
  const int total = static_cast<int>(missing.size());
  Progress progress(task, total);
  progress.Show("reading", 0);
  link.OnResult([&](int code, int flag) {
    const auto read =
        std::find_if(missing.begin(), missing.end(), [code](const BlockRead& b) { return b.code == code; });
    // A failed result, or a code that is not on the list, changes nothing, so a block read twice
    // counts once.
    if (flag != 1 || read == missing.end()) return;
    const std::string label = std::string("read ") + read->name;
    missing.erase(read);
    progress.Show(label, total - static_cast<int>(missing.size()));
  });
  while (!missing.empty()) link.Next();
  // Clears the hook, which captures this call's locals by reference.
  link.OnResult({});
}

}  // namespace kvn::cli
