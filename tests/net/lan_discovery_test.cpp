// The local-network module's loader and its quiet failures: a missing or broken module, and a machine
// with no Avahi daemon, end in one line of notice and no announcer or browser, never in an error.
#include "net/lan_discovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace quindora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(LanDiscovery, ServiceNameNamesTheHostAndFitsDnsSd) {
  struct Case {
    std::string Player;
    std::string Expected;
  };
  const std::string longName(60, 'x');
  // 62 bytes of prefix and x's, then a two-byte character that would end past byte 63: it goes whole.
  const std::string accented = std::string(44, 'x') + "\u00e9\u00e9";
  const Case cases[] = {
      {"", "Quindora table"},
      {"Ada", "Quindora table of Ada"},
      {longName, ("Quindora table of " + longName).substr(0, 63)},
      {accented, "Quindora table of " + std::string(44, 'x')},
  };
  for (const Case& c : cases) {
    const std::string name = LanServiceName(c.Player);
    EXPECT_EQ(name, c.Expected) << c.Player;
    EXPECT_LE(name.size(), 63u);
  }
}

TEST(LanDiscovery, ModuleIsLookedForBesideTheProgramThenInTheInstall) {
  EXPECT_EQ(
      LanModuleCandidates(fs::path("/usr/games")),
      (std::vector<fs::path>{"/usr/games/libquindora-lan.so", "/usr/lib/games/quindora/libquindora-lan.so"}));
  for (const fs::path& candidate : LanModuleCandidates(std::nullopt)) {
    EXPECT_THAT(candidate.string(), ::testing::EndsWith("/lib/games/quindora/libquindora-lan.so"));
  }
}

// A broken install: neither announcing nor browsing happens, and the notice says where it looked.
TEST(LanDiscovery, MissingOrBrokenModuleGivesANoticeNotAnError) {
  std::string pattern = (fs::temp_directory_path() / "quindora-lan-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const fs::path missing = folder / "libquindora-lan.so";
  const fs::path broken = folder / "broken.so";
  std::ofstream(broken) << "not a shared object";

  std::string notice;
  EXPECT_EQ(StartLanBrowser(notice, {missing}), nullptr);
  EXPECT_THAT(notice, HasSubstr("no tables on the local network: cannot find libquindora-lan.so (looked at " +
                                missing.string()));
  notice.clear();
  EXPECT_EQ(StartLanAnnouncer(LanAnnouncement{}, notice, {broken}), nullptr);
  EXPECT_THAT(notice,
              HasSubstr("the table is not announced on the local network: cannot load " + broken.string()));
  fs::remove_all(folder);
}

// Where no daemon answers (most runs), starting fails at once with one line. The system bus is pointed
// at a socket that does not exist, so that even on a desktop whose daemon runs this test announces
// nothing on the machine's network.
TEST(LanDiscovery, WithoutADaemonBothFailQuietlyInOneLine) {
  ASSERT_EQ(::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quindora-test-bus", 1), 0);
  const LanModuleLocation module{QUINDORA_LAN_MODULE};
  std::string browseNotice;
  std::string announceNotice;
  EXPECT_EQ(StartLanBrowser(browseNotice, module), nullptr);
  EXPECT_EQ(StartLanAnnouncer(LanAnnouncement{"Ada", 47078, 1, 3}, announceNotice, module), nullptr);
  // Said once, in one line.
  EXPECT_EQ(browseNotice, "no tables on the local network: Avahi is not running");
  EXPECT_EQ(announceNotice, "the table is not announced on the local network: Avahi is not running");
}

}  // namespace
}  // namespace quindora
