// A window's kept rejoin token: back after a restart for the same table and person only, private to the
// user, gone when stale; a damaged file or an unusable folder keeps nothing and breaks nothing.
#include "net/rejoin_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quindora::net {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty directory under /tmp, removed with everything in it when the test
// ends, so no file carries over between tests.
struct Folder {
  fs::path path;
  Folder() {
    char name[] = "/tmp/quindora-rejoin-XXXXXX";
    // mkdtemp fills in the six X's in place, so the name must be a writable array rather than a
    // string literal.
    path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
};

// Byte i is first + i, wrapping past 255; SomeToken(7) gives 7, 8, 9, and so on.
Token SomeToken(std::uint8_t first) {
  Token t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(first + i);
  return t;
}

const RejoinKey kKey{"kitchen", 47078, "K7M2QX", "Ann"};
constexpr std::uint64_t kKeep = 30000;

TEST(RejoinFile, ATokenComesBackForItsTableAndPersonOnlyWhileTheSeatIsKept) {
  Folder f;
  const std::uint64_t t0 = WallMs();
  RejoinFile(f.path, kKey, kKeep).Write(KeptSeat{2, SomeToken(7)}, t0);
  struct Case {
    const char* what;
    RejoinKey key;
    std::uint64_t at;
    bool back;
  };
  const std::vector<Case> cases = {
      {"the same table and name, at once", kKey, t0 + 1000, true},
      {"just within the keeping time", kKey, t0 + kKeep - 100, true},
      {"another name", {"kitchen", 47078, "K7M2QX", "Bo"}, t0 + 1000, false},
      {"another code", {"kitchen", 47078, "K7M2QY", "Ann"}, t0 + 1000, false},
      {"another port", {"kitchen", 47079, "K7M2QX", "Ann"}, t0 + 1000, false},
      {"the same address written otherwise", {"127.0.0.1", 47078, "K7M2QX", "Ann"}, t0 + 1000, false},
      {"parts that run into each other", {"kitchen4", 7078, "K7M2QX", "Ann"}, t0 + 1000, false},
  };
  for (const Case& c : cases) {
    const auto kept = RejoinFile(f.path, c.key, kKeep).Read(c.at);
    EXPECT_EQ(kept.has_value(), c.back) << c.what;
    if (kept) {
      EXPECT_EQ(kept->Seat, 2);
      EXPECT_EQ(kept->Rejoin, SomeToken(7));
    }
  }
  // Past the keeping time the file is stale and goes.
  const RejoinFile file(f.path, kKey, kKeep);
  // At t0 + 31000, 1000 ms past the keeping time, Read returns nothing and deletes the file.
  EXPECT_FALSE(file.Read(t0 + kKeep + 1000));
  EXPECT_FALSE(fs::exists(file.Path()));
}

TEST(RejoinFile, TheFileIsTheUsersAloneAndTouchingItKeepsTheSeatLonger) {
  Folder f;
  const RejoinFile file(f.path, kKey, kKeep);
  const std::uint64_t t0 = WallMs();
  file.Write(KeptSeat{1, SomeToken(1)}, t0);
  struct stat st {};
  ASSERT_EQ(stat(file.Path().c_str(), &st), 0);
  // 0600 means only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Touching at t0 + 25000 restarts the keeping time, so a read at t0 + 50000 is 25000 ms after
  // the touch and still in time.
  file.StillThere(t0 + 25000);
  EXPECT_TRUE(file.Read(t0 + 50000)) << "kept from the last sign of life";
  file.Remove();
  EXPECT_FALSE(file.Read(t0 + 25001));
}

TEST(RejoinFile, ADamagedFileOrNoFolderKeepsNothing) {
  Folder f;
  const RejoinFile file(f.path, kKey, kKeep);
  // Each content overwrites the file, and Read must return nothing without throwing.
  for (const std::string content : {std::string(""), std::string("quindora-rejoin 1\n9\n00\n"),
                                    std::string("quindora-rejoin 1\n1\nzz") + std::string(30, 'z') + "\n",
                                    std::string(10000, 'x')}) {
    std::ofstream(file.Path(), std::ios::binary) << content;
    EXPECT_FALSE(file.Read(WallMs())) << content.substr(0, 30);
  }
  // With no folder, Write keeps nothing and Read finds nothing.
  const RejoinFile none(std::nullopt, kKey, kKeep);
  none.Write(KeptSeat{1, SomeToken(1)}, WallMs());
  EXPECT_FALSE(none.Read(WallMs()));
}

TEST(RejoinFile, TheFolderIsMadePrivateUnderTheRuntimeFolder) {
  Folder f;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied before setenv because setenv may invalidate the pointer getenv returned;
  // restoring it keeps the environment unchanged for other tests.
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_RUNTIME_DIR", f.path.c_str(), 1);
  const auto folder = RejoinFolder();
  if (old != nullptr) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, f.path / "quindora");
  struct stat st {};
  ASSERT_EQ(stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace quindora::net
