// One raw ENet datagram read the way ENet itself would read it, before ENet acts on it: who sends it,
// whether it asks for a new connection, and the longest message its commands announce.
#pragma once

#include <cstdint>
#include <span>

namespace quindora::net {

// The peer number of a datagram sent before the handshake has given its sender one.
inline constexpr std::uint16_t kNoPeerId = 0x0FFF;

struct DatagramLook {
  bool Readable =
      false;  // a header ENet reads (not compressed: the server has no compressor, so ENet drops those)
  std::uint16_t PeerId = 0;  // the receiver's number for the sender, kNoPeerId before the handshake
  std::uint8_t Session = 0;  // the session the header names (ENet drops a datagram of an older session)
  bool Connect = false;      // asks for a new connection
  // The longest message any command announces: a whole message's length, or for a fragment the length of
  // the message it is part of, which ENet only learns of and checks when the fragment arrives.
  std::uint32_t LongestMessage = 0;
};

// Reads the header and then command after command, stopping where ENet would stop: at an unknown or cut-off
// command, at data running past the end, at anything but a connection request from no peer. Never reads
// past `bytes`. For a host without checksums, as the table server's is.
DatagramLook ReadDatagram(std::span<const std::uint8_t> bytes);

}  // namespace quindora::net
