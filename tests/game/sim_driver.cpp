// A test-only command that runs the simulator: sim_driver HANDS [SEED] [velmo] [slow] [random] [log].
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "game/simulator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: sim_driver HANDS [SEED] [velmo] [slow] [random] [log]\n";
    return 2;
  }
  quindora::SimOptions options;
  options.hands = std::atoi(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "velmo") {
      options.acesMode = false;
    } else if (a == "slow") {
      options.slow = true;
    } else if (a == "random") {
      options.seat0Random = true;
    } else if (a == "log") {
      options.logPlays = true;
    } else {
      options.seed = std::strtoull(argv[i], nullptr, 10);
    }
  }
  return quindora::RunSimulation(options, std::cout, std::cerr);
}
