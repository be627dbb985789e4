// Capture files of the exchanges, in the pcap format that Wireshark and tshark read. Each frame is
// a packet of its own on link type 147 (LINKTYPE_USER0), raw as on the wire: the request when it
// started to go out, the answer (whatever came of it) when its last byte arrived. tshark decodes
// them as MODBUS RTU once user link type 147 is mapped to "mbrtu" (see docs/kvnctl.md).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "link/exchange_record.h"

namespace kvn {

inline constexpr std::uint32_t kCaptureLinkType = 147;

// The file header: little-endian, microsecond time stamps.
std::string CaptureFileHeader();
// The one or two packets of an exchange, in the order they were on the line.
std::string CapturePackets(const ExchangeRecord& record);

// A capture file written as the exchanges come. Every packet is handed to the file at once, so a
// run that ends abruptly leaves all but the last exchanges readable.
class CaptureFile {
 public:
  // Creates (or replaces) the file and writes its header; false with the reason in error().
  bool Open(const std::string& path);
  // False once writing has failed; the reason is in error().
  bool Add(const ExchangeRecord& record);
  bool Close();
  const std::string& error() const { return error_; }

 private:
  bool Put(const std::string& bytes);

  std::ofstream file_;
  std::string path_;
  std::string error_;
};

}  // namespace kvn
