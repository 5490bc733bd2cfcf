// Finding and loading the options window's module: where it is looked for, and the messages of a broken
// install (no module, or a file that is no module).
#include "startup/options_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace quindora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(OptionsModule, LooksBesideTheProgramThenInTheInstallsLibFolder) {
  EXPECT_THAT(OptionsModuleCandidates("/usr/games"),
              ElementsAre(fs::path("/usr/games/libquindora-options.so"),
                          fs::path("/usr/lib/games/quindora/libquindora-options.so")));
}

// A program whose folder cannot be found loads the module only from where an install puts it.
TEST(OptionsModule, WithoutTheProgramsFolderOnlyTheInstalledPlacesAreTried) {
  const std::vector<fs::path> candidates = OptionsModuleCandidates(std::nullopt);
  EXPECT_THAT(candidates, ::testing::Contains(fs::path("/usr/lib/games/quindora/libquindora-options.so")));
  for (const fs::path& candidate : candidates) {
    EXPECT_TRUE(candidate.is_absolute()) << candidate;
    EXPECT_THAT(candidate.string(), ::testing::EndsWith("/lib/games/quindora/libquindora-options.so"));
  }
}

TEST(OptionsModule, ABrokenInstallSaysWhatIsMissingOrWrong) {
  std::string pattern = (fs::temp_directory_path() / "quindora-module-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);

  OptionsWindowResult result = ShowOptionsWindowFromModule(bin, Settings{}, {});
  EXPECT_EQ(result.How, OptionsWindowResult::Ending::NoModule);
  EXPECT_THAT(result.Error,
              HasSubstr("cannot find the options window's module libquindora-options.so; looked at " +
                        (bin / "libquindora-options.so").string() + ", " +
                        (folder / "lib" / "games" / "quindora" / "libquindora-options.so").string()));

  fs::create_directories(folder / "lib" / "games" / "quindora");
  std::ofstream(folder / "lib" / "games" / "quindora" / "libquindora-options.so") << "not a shared object";
  result = ShowOptionsWindowFromModule(bin, Settings{}, {});
  EXPECT_EQ(result.How, OptionsWindowResult::Ending::NoModule);
  EXPECT_THAT(result.Error,
              HasSubstr("cannot load the options window from " +
                        (folder / "lib" / "games" / "quindora" / "libquindora-options.so").string()));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quindora
