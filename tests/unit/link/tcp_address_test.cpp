#include "link/tcp_address.h"

#include <gtest/gtest.h>

namespace kvn {
namespace {

// Brackets around an IPv6 host are stripped, and ports at both ends of 1..65535 are accepted. A
// good parse leaves the error empty.
TEST(ParseTcpAddress, TakesHostNamesIpv4AndBracketedIpv6) {
  const struct {
    const char* name;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"rtutcp://127.0.0.1:4001", "127.0.0.1", 4001},
      {"rtutcp://pump-7.station.example:502", "pump-7.station.example", 502},
      {"rtutcp://[::1]:1", "::1", 1},
      {"rtutcp://[fe80::a:b]:65535", "fe80::a:b", 65535},
      {"rfc2217://127.0.0.1:2217", "127.0.0.1", 2217},
      {"rfc2217://[::1]:7000", "::1", 7000},
  };
  for (const auto& c : cases) {
    const TcpAddressParse parsed = ParseTcpAddress(c.name);
    ASSERT_TRUE(parsed.address) << c.name << ": " << parsed.error;
    EXPECT_EQ(parsed.address->host, c.host);
    EXPECT_EQ(parsed.address->port, c.port);
    EXPECT_TRUE(parsed.error.empty());
  }
}

// Each malformed name yields no address and exactly this error text. The IPv6 hint repeats the
// scheme the name used. A missing colon after "]" is reported as a missing port.
TEST(ParseTcpAddress, RefusesMalformedNamesWithTheReason) {
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"rtutcp://10.0.0.7", "no :PORT after the host"},
      {"rtutcp://:4001", "no host before :PORT"},
      {"rtutcp://10.0.0.7:", "the port must be a number from 1 to 65535"},
      {"rtutcp://10.0.0.7:0", "the port must be a number from 1 to 65535"},
      {"rtutcp://10.0.0.7:65536", "the port must be a number from 1 to 65535"},
      {"rtutcp://10.0.0.7:40x1", "the port must be a number from 1 to 65535"},
      {"rtutcp://10.0.0.7:-1", "the port must be a number from 1 to 65535"},
      {"rtutcp://::1:4001", "an IPv6 address goes in brackets: rtutcp://[::1]:PORT"},
      {"rtutcp://[::1:4001", "the IPv6 address has no closing ]"},
      {"rtutcp://[]:4001", "the brackets hold no IPv6 address"},
      {"rtutcp://[::1]4001", "no :PORT after the host"},
      {"rtutcp://pump station:4001", "the host name has a character no host name has"},
      {"rtutcp://user@host:4001", "the host name has a character no host name has"},
      {"rfc2217://::1:4001", "an IPv6 address goes in brackets: rfc2217://[::1]:PORT"},
      {"rfc2217://10.0.0.7", "no :PORT after the host"},
      {"tcp://10.0.0.7:4001", "the name starts with neither rtutcp:// nor rfc2217://"},
  };
  for (const auto& c : cases) {
    const TcpAddressParse parsed = ParseTcpAddress(c.name);
    EXPECT_FALSE(parsed.address) << c.name;
    EXPECT_EQ(parsed.error, c.error) << c.name;
  }
}

TEST(IsTcpDeviceName, AsksForTheSchemeOnly) {
  EXPECT_TRUE(IsTcpDeviceName("rtutcp://"));
  EXPECT_TRUE(IsTcpDeviceName("rtutcp://10.0.0.7:4001"));
  EXPECT_FALSE(IsTcpDeviceName("/dev/ttyUSB0"));
  EXPECT_FALSE(IsTcpDeviceName("COM3"));
  EXPECT_FALSE(IsTcpDeviceName("RTUTCP://10.0.0.7:4001"));
  EXPECT_TRUE(IsTcpDeviceName("rfc2217://10.0.0.7:2217"));
  EXPECT_TRUE(IsRfc2217DeviceName("rfc2217://10.0.0.7:2217"));
  EXPECT_FALSE(IsRfc2217DeviceName("rtutcp://10.0.0.7:4001"));
}

}  // namespace
}  // namespace kvn
