// Tests of the search for the resource pack, in throw-away install trees.
#include "startup/find_pack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace quindora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A prefix like /usr: bin/ for the program and share/quindora/ for the installed pack.
class FindPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name holds the process id and the test name. It is removed first, so leftovers
    // from an earlier run cannot supply a pack.
    prefix_ =
        fs::temp_directory_path() / ("quindora-findpack-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(prefix_);
    fs::create_directories(bin());
  }
  void TearDown() override { fs::remove_all(prefix_); }

  fs::path bin() const { return prefix_ / "bin"; }
  // beside is the pack in bin/; installed is the copy under share/quindora that the search reaches
  // from the bin folder.
  fs::path beside() const { return bin() / "res078.pak"; }
  fs::path installed() const { return prefix_ / "share" / "quindora" / "res078.pak"; }

  static void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "PACK";
  }

  fs::path prefix_;
};

TEST_F(FindPackTest, PackBesideTheProgramComesFirst) {
  Touch(beside());
  Touch(installed());
  // An empty second argument means no explicit pack, so the usual places are searched; with both
  // present, the pack beside the program comes back.
  const PackSearch found = FindPackFrom(bin(), "");
  ASSERT_TRUE(found.Path) << found.Error;
  EXPECT_EQ(*found.Path, beside());
}

TEST_F(FindPackTest, InstalledPackIsFoundFromTheBinFolder) {
  Touch(installed());
  const PackSearch found = FindPackFrom(bin(), "");
  ASSERT_TRUE(found.Path) << found.Error;
  // The installed pack is reached through bin/.. . So it is checked both as the same file and as a
  // normalized path with the ".." removed.
  EXPECT_TRUE(fs::equivalent(*found.Path, installed()));
  EXPECT_EQ(*found.Path, installed().lexically_normal());
}

// A folder at the beside location is passed over, and the search goes on to the installed pack.
TEST_F(FindPackTest, AFolderNamedLikeThePackIsNotAPack) {
  fs::create_directories(beside());
  Touch(installed());
  const PackSearch found = FindPackFrom(bin(), "");
  ASSERT_TRUE(found.Path) << found.Error;
  EXPECT_EQ(*found.Path, installed().lexically_normal());
}

// With no pack anywhere, the error names the pack file, each place searched, and the --pack
// option.
TEST_F(FindPackTest, NoPackNamesEveryPlaceLookedAt) {
  const PackSearch found = FindPackFrom(bin(), "");
  EXPECT_FALSE(found.Path);
  EXPECT_THAT(found.Error, HasSubstr("res078.pak"));
  EXPECT_THAT(found.Error, HasSubstr(beside().string()));
  EXPECT_THAT(found.Error, HasSubstr(installed().lexically_normal().string()));
  EXPECT_THAT(found.Error, HasSubstr("--pack"));
}

TEST_F(FindPackTest, ExplicitPackWinsOverTheUsualPlaces) {
  const fs::path mine = prefix_ / "elsewhere" / "my.pak";
  Touch(mine);
  Touch(beside());
  const PackSearch found = FindPackFrom(bin(), mine.string());
  ASSERT_TRUE(found.Path) << found.Error;
  EXPECT_EQ(*found.Path, mine);
}

// An explicit path that does not exist is an error, even though the pack beside the program would
// otherwise be found.
TEST_F(FindPackTest, MissingExplicitPackIsAnErrorEvenWhenAnotherExists) {
  Touch(beside());
  const fs::path missing = prefix_ / "nope.pak";
  const PackSearch found = FindPackFrom(bin(), missing.string());
  EXPECT_FALSE(found.Path);
  EXPECT_THAT(found.Error, HasSubstr(missing.string() + ": no such file"));
}

// An explicit path that names a folder is refused rather than searched.
TEST_F(FindPackTest, ExplicitFolderIsNotAPack) {
  const PackSearch found = FindPackFrom(bin(), bin().string());
  EXPECT_FALSE(found.Path);
  EXPECT_THAT(found.Error, HasSubstr("not a file"));
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  // When /proc/self/exe can be read, the folder comes from it and the argv0 argument goes unused.
  const std::optional<fs::path> folder = ProgramFolder("ignored-when-proc-is-there");
  const fs::path self = fs::read_symlink("/proc/self/exe");
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, self.parent_path());
  EXPECT_TRUE(fs::exists(*folder / self.filename()));
}

// Without /proc the folder comes from argv0, and a bare name from PATH as a shell finds it; when neither
// tells, there is no folder, never the current one (where a stray pack or module may lie).
TEST_F(FindPackTest, WithoutProcTheFolderIsFoundAsAShellFindsTheProgram) {
  const fs::path other = prefix_ / "other";
  fs::create_directories(other);
  std::ofstream(other / "quindora") << "not runnable";
  // This copy is readable but not runnable, so it is passed over even though its folder comes
  // earlier on PATH than bin.
  fs::permissions(other / "quindora", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(bin() / "quindora") << "#!/bin/sh";
  fs::permissions(bin() / "quindora", fs::perms::owner_all);
  // The first PATH entry does not exist and must be skipped.
  const std::string path = "/no/such/folder:" + other.string() + ":" + bin().string();
  // Each origin gives a link target as /proc would, then argv0, then PATH, which may be absent.
  const struct {
    const char* what;
    ProgramOrigin origin;
    std::optional<fs::path> folder;
  } cases[] = {
      {"the link wins", {fs::path("/opt/q/bin/quindora"), "quindora", path}, fs::path("/opt/q/bin")},
      {"a path in argv0", {std::nullopt, (bin() / "quindora").string(), ""}, bin()},
      {"a path with dots", {std::nullopt, (bin() / ".." / "bin" / "quindora").string(), ""}, bin()},
      {"a bare name on PATH", {std::nullopt, "quindora", path}, bin()},
      {"a bare name not on PATH", {std::nullopt, "quindora", "/no/such/folder:" + other.string()}, std::nullopt},
      {"a bare name without PATH", {std::nullopt, "quindora", std::nullopt}, std::nullopt},
      {"no name at all", {std::nullopt, "", path}, std::nullopt},
  };
  // A relative path with ".." must come back normalized to bin() to compare equal.
  for (const auto& c : cases) EXPECT_EQ(ProgramFolderFrom(c.origin), c.folder) << c.what;
}

TEST_F(FindPackTest, WithoutAProgramFolderOnlyAnExplicitPackIsTaken) {
  // With no program folder, the search fails with a message pointing at --pack.
  const PackSearch none = FindPackFrom(std::nullopt, "");
  EXPECT_FALSE(none.Path);
  EXPECT_THAT(none.Error, HasSubstr("the program's own folder cannot be found (use --pack FILE)"));
  Touch(beside());
  // An explicit pack is still taken when there is no program folder.
  EXPECT_EQ(FindPackFrom(std::nullopt, beside().string()).Path, beside());
}

// The rules link names the README that is there: beside a program run from its build folder (a link to
// the source's README), else in the install's doc folder; none when neither lies there.
TEST_F(FindPackTest, TheReadmeIsTheOneThatIsThere) {
  const fs::path source = prefix_ / "source" / "README.md";
  const fs::path installedReadme = prefix_ / "share" / "doc" / "quindora" / "README.md";
  EXPECT_EQ(FindReadmeFrom(bin()), std::nullopt) << "nothing there";
  EXPECT_EQ(FindReadmeFrom(std::nullopt), std::nullopt) << "no program folder";
  Touch(installedReadme);
  EXPECT_EQ(FindReadmeFrom(bin()), installedReadme) << "installed";
  Touch(source);
  // A README link beside the program wins over the installed copy.
  fs::create_symlink(source, bin() / "README.md");
  EXPECT_EQ(FindReadmeFrom(bin()), bin() / "README.md") << "a build folder's link";
  // Removing the target leaves the link dangling, so the installed copy is found again.
  fs::remove(source);
  EXPECT_EQ(FindReadmeFrom(bin()), installedReadme) << "a dangling link is no README";
}

// The catalogues are found as the pack is: the build tree's beside the program first, then an install's.
TEST_F(FindPackTest, TheCataloguesAreBesideTheProgramOrWhereAnInstallPutsThem) {
  const fs::path installed = prefix_ / "share" / "locale";
  // No folder found gives nullopt.
  EXPECT_EQ(FindLocaleFolderFrom(bin()), std::nullopt) << "nothing there: the system's own folder is used";
  EXPECT_EQ(FindLocaleFolderFrom(std::nullopt), std::nullopt) << "no program folder";
  Touch(bin() / "locale");
  // A plain file named locale does not count as a catalogue folder.
  EXPECT_EQ(FindLocaleFolderFrom(bin()), std::nullopt) << "a file named locale is no folder";
  fs::remove(bin() / "locale");
  fs::create_directories(installed);
  EXPECT_EQ(FindLocaleFolderFrom(bin()), installed) << "installed";
  fs::create_directories(bin() / "locale");
  // Once both exist, the folder beside the program wins over the installed one.
  EXPECT_EQ(FindLocaleFolderFrom(bin()), bin() / "locale") << "a build tree's";
}

}  // namespace
}  // namespace quindora
