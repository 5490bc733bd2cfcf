// Listing and ranking this machine's IPv4 addresses for the others to join a table at.
#include "net/machine_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quindora::net {
namespace {

// Gives the address as a host-order number, so that the range tests below compare plain integers;
// any text that inet_pton rejects gives nothing.
std::optional<std::uint32_t> Parse(const std::string& text) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

bool InRange(std::uint32_t a, std::uint32_t network, int bits) {
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (a & mask) == network;
}

bool Loopback(std::uint32_t a) { return InRange(a, 0x7F000000, 8); }

// The ranges a home or office network uses: an address there is the one a neighbour can reach.
bool Private(std::uint32_t a) {
  return InRange(a, 0x0A000000, 8) || InRange(a, 0xAC100000, 12) || InRange(a, 0xC0A80000, 16);
}

}  // namespace

std::vector<std::string> RankedAddresses(const std::vector<std::string>& addresses) {
  std::vector<std::string> local, other, loopback;
  for (const std::string& text : addresses) {
    const auto a = Parse(text);
    if (!a) continue;
    // Loopback is tested first, so each address lands in exactly one group.
    std::vector<std::string>& group = Loopback(*a) ? loopback : Private(*a) ? local : other;
    // Equal texts always fall into the same group, so checking the group alone removes every
    // repeat.
    if (std::find(group.begin(), group.end(), text) == group.end()) group.push_back(text);
  }
  local.insert(local.end(), other.begin(), other.end());
  return local.empty() ? loopback : local;
}

std::vector<std::string> MachineAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<std::string> found;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Skips entries without an address, entries that are not IPv4, and interfaces that are down.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) found.emplace_back(text);
  }
  // Freed before ranking: `found` holds its own strings.
  freeifaddrs(list);
  return RankedAddresses(found);
}

}  // namespace quindora::net
