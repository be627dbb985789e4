#include <iostream>

#include "kvnctl/block_fields.h"
#include "kvnctl/commands.h"
#include "kvnctl/failure.h"
#include "kvnctl/session.h"
#include "link/commands.h"

namespace kvn::cli {
namespace {

struct BlockRead {
  const char* name;
  int code;
};

BlockRead ReadOf(BlockChoice block) {
  switch (block) {
    case BlockChoice::Settings: return {"settings", CMD_ReadSettings};
    case BlockChoice::Calibration: return {"calibration", CMD_ReadCalibrate};
    case BlockChoice::Regulation: return {"regulation", CMD_ReadRegulate};
    case BlockChoice::Version: return {"version", CMD_ReadVersion};
  }
  return {"settings", CMD_ReadSettings};
}

// The window copy the read has just refreshed; the version is shown straight from versionData.
Json FieldsOf(BlockChoice block, LinkState& state) {
  switch (block) {
    case BlockChoice::Settings: return SettingsFields(state.settingsCopy);
    case BlockChoice::Calibration: return CalibrationFields(state.calibrationCopy);
    case BlockChoice::Regulation: return RegulationFields(state.regulationCopy);
    case BlockChoice::Version: break;
  }
  VersionBlock version;
  {
    std::lock_guard lock(state.linkLock);
    version = state.versionData;
  }
  return VersionFields(version);
}

}  // namespace

// Places the block's read, as the page's "read" menu item does; should it fail, the polling cycle
// reads the block again.
int RunRead(const Context& context) {
  const BlockRead read = ReadOf(context.options.block);
  Conversation link = context.Talk();
  Session session(context.state, context.events);
  session.Start();
  link.Place(read.code);
  link.AwaitResult(read.code, 1);
  session.Stop();

  const Json fields = FieldsOf(context.options.block, context.state);
  if (context.options.json) {
    std::cout << Json{{"block", read.name}, {"fields", fields}}.dump(2) << std::endl;
  } else {
    PrintFields(std::cout, fields);
  }
  return kExitSuccess;
}

}  // namespace kvn::cli
