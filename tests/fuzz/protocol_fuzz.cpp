// libFuzzer target for the table protocol's decoder: any bytes a peer sends are refused or read whole, never
// read past; what is read encodes back to bytes that decode to the same message. The same bytes as a raw
// datagram go through the server's reader of ENet headers, which must not read past them either.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/enet_datagram.h"
#include "net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindora::net;
  const DatagramLook look = ReadDatagram(std::span<const std::uint8_t>(data, size));
  if (look.Connect && look.PeerId != kNoPeerId) std::abort();  // only a datagram of no peer asks to connect
  if (!look.Readable && (look.Connect || look.LongestMessage != 0)) std::abort();
  const Decoded d = Decode(std::span<const std::uint8_t>(data, size));
  if (!d.Msg) {
    if (d.Error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const Hello* hello = std::get_if<Hello>(&*d.Msg);
  if (hello != nullptr && hello->Version != kProtocolVersion) return 0;  // only its version was read
  const Decoded again = Decode(Encode(*d.Msg));
  if (!again.Msg || !(*again.Msg == *d.Msg)) std::abort();
  return 0;
}
