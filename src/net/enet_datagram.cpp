// Reading a raw ENet datagram's header and commands from untrusted bytes, bounded by the datagram.
#include "net/enet_datagram.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstddef>

namespace quindora::net {
namespace {

// ENet's fields travel in network byte order.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// A command's length of data after its fixed part, and the length of the message it belongs to.
struct Carried {
  std::size_t Data = 0;
  std::uint32_t Message = 0;
};

// `command` holds at least the command's fixed part.
Carried CarriedBy(std::uint8_t number, const std::uint8_t* command) {
  switch (number) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: {
      const std::uint16_t n = U16(command + offsetof(ENetProtocolSendReliable, dataLength));
      return {n, n};
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: {
      const std::uint16_t n = U16(command + offsetof(ENetProtocolSendUnreliable, dataLength));
      return {n, n};
    }
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: {
      const std::uint16_t n = U16(command + offsetof(ENetProtocolSendUnsequenced, dataLength));
      return {n, n};
    }
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      return {U16(command + offsetof(ENetProtocolSendFragment, dataLength)),
              U32(command + offsetof(ENetProtocolSendFragment, totalLength))};
    default:
      return {};
  }
}

}  // namespace

DatagramLook ReadDatagram(std::span<const std::uint8_t> bytes) {
  DatagramLook look;
  constexpr std::size_t kShortHeader = offsetof(ENetProtocolHeader, sentTime);
  if (bytes.size() < kShortHeader) return look;
  const std::uint16_t field = U16(bytes.data());
  if ((field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return look;
  const std::size_t header =
      (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : kShortHeader;
  look.Readable = true;
  look.PeerId = field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  look.Session = static_cast<std::uint8_t>((field & ENET_PROTOCOL_HEADER_SESSION_MASK) >>
                                           ENET_PROTOCOL_HEADER_SESSION_SHIFT);
  const bool fromNoPeer = look.PeerId == kNoPeerId;
  std::size_t at = header;
  while (at < bytes.size() && bytes.size() - at >= sizeof(ENetProtocolCommandHeader)) {
    const std::uint8_t number = bytes[at] & ENET_PROTOCOL_COMMAND_MASK;
    // ENet's table of sizes has no row for 13 to 15: it is only asked about its own commands.
    if (number >= ENET_PROTOCOL_COMMAND_COUNT) break;
    const std::size_t size = enet_protocol_command_size(number);
    if (size == 0 || size > bytes.size() - at) break;
    const std::uint8_t* command = bytes.data() + at;
    at += size;
    if (number == ENET_PROTOCOL_COMMAND_CONNECT) {
      // One request a datagram, and only from no peer; after it ENet reads on for the peer it made.
      if (!fromNoPeer || look.Connect) break;
      look.Connect = true;
      continue;
    }
    if (fromNoPeer && !look.Connect) break;
    const Carried carried = CarriedBy(number, command);
    if (carried.Data > bytes.size() - at) break;
    at += carried.Data;
    look.LongestMessage = std::max(look.LongestMessage, carried.Message);
  }
  return look;
}

}  // namespace quindora::net
