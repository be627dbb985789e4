// LoadParameters on arbitrary files. A load succeeds exactly for 452 bytes and then holds the
// file's fields at their places; any other file leaves the state as it was, with a message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/param_file.h"
#include "fuzz/scratch_file.h"
#include "link/link_state.h"

namespace {

class MessageCount : public kvn::MessageSink {
 public:
  void showMessage(const std::string& /*text*/) override { ++count; }
  int count = 0;
};

// What a load may change, laid out as the file holds it (little-endian, the blocks as copied).
std::vector<std::uint8_t> Snapshot(const kvn::LinkState& state) {
  std::vector<std::uint8_t> bytes(kvn::kParamFileSize - 260, 0);
  auto put32 = [&bytes](std::size_t at, std::int32_t value) { std::memcpy(&bytes[at - 260], &value, 4); };
  bytes[0] = state.deviceAddress.load();
  std::memcpy(&bytes[1], state.addressPad.data(), 3);
  put32(264, state.portNumber.load());
  put32(268, state.baudIndex.load());
  put32(272, state.pollInterval.load());
  std::memcpy(&bytes[276 - 260], &state.calibrationCopy, sizeof state.calibrationCopy);
  std::memcpy(&bytes[376 - 260], &state.settingsCopy, sizeof state.settingsCopy);
  std::memcpy(&bytes[400 - 260], &state.regulationCopy, sizeof state.regulationCopy);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvn::fuzz::ScratchFile file;
  // One state for the whole run, so a failed load is checked against what earlier loads left.
  static kvn::LinkState state;
  file.Write(data, size);
  state.paramFilePath = file.path();

  const std::vector<std::uint8_t> before = Snapshot(state);
  MessageCount messages;
  const bool loaded = kvn::LoadParameters(state, messages);

  if (state.paramFilePath != file.path()) std::abort();  // the file never names where Save writes
  if (loaded != (size == kvn::kParamFileSize)) std::abort();
  if (!loaded) {
    if (messages.count != 1 || Snapshot(state) != before) std::abort();
    return 0;
  }
  if (messages.count != 0) std::abort();
  // Bytes 0..259 hold a name the load ignores; the rest is taken as stored.
  if (std::memcmp(Snapshot(state).data(), data + 260, kvn::kParamFileSize - 260) != 0) std::abort();
  return 0;
}
