// The addresses others reach this machine's table at: its IPv4 addresses, those on the local networks
// first, as a hosting window tells them in its lobby.
#pragma once

#include <string>
#include <vector>

namespace quindora::net {

// `addresses` (IPv4, dotted) in the order to tell them: those of the private ranges (10/8, 172.16/12,
// 192.168/16) first, then the others, each group in the system's order; loopback (127/8) only when there is
// nothing else. Repeats and texts that are no IPv4 address go.
std::vector<std::string> RankedAddresses(const std::vector<std::string>& addresses);

// The machine's IPv4 addresses (its interfaces that are up), ranked as above; empty when none can be read.
std::vector<std::string> MachineAddresses();

}  // namespace quindora::net
