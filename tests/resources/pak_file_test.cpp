// Tests of the resource pack reader with packs built byte by byte, good ones and broken ones.
#include "resources/pak_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "pack_writer.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;
using testing::BuildPack;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TestEntry;
using testing::WriteFile;

// Each test gets its own scratch folder and reader, and its pack always goes to the same path
// inside it, so opening twice overwrites the test's own pack.
class PakFileTest : public ::testing::Test {
 protected:
  // Writes the bytes as this test's pack and opens it.
  PakStatus Open(const std::string& bytes) {
    WriteFile(packPath, bytes);
    return pak.OpenQ2Pak(packPath);
  }

  testing::ScratchFolder scratch;
  fs::path packPath = scratch.path() / "res078.pak";
  qvtPAK pak;
};

TEST_F(PakFileTest, ReadsTheDirectoryInFileOrderAndCopiesEntriesOut) {
  ASSERT_TRUE(
      Open(BuildPack({{"Sounds_A.WAV", "alpha"}, {"Bitmaps_b.bmp", ""}, {"Napoli_c.bmp", "gamma!"}})));

  // NumEntrys answers with the last index, not the count: three entries give 2.
  EXPECT_EQ(pak.NumEntrys(), 2);
  EXPECT_EQ(pak.FileLoaded(), packPath.string());
  EXPECT_EQ(pak.EntryName(0), "Sounds_A.WAV");
  EXPECT_EQ(pak.EntryName(2), "Napoli_c.bmp");
  // Data starts right after the 12-byte header: "alpha" at 12 for five bytes, then the empty entry
  // and "gamma!" both at 17, since the empty one takes no room.
  EXPECT_EQ(pak.EntryOffset(0), 12);
  EXPECT_EQ(pak.EntrySize(0), 5);
  EXPECT_EQ(pak.EntryOffset(2), 17);
  EXPECT_EQ(pak.EntrySize(1), 0);

  const fs::path out = scratch.path() / "out";
  ASSERT_TRUE(pak.SaveFileFromPAK(2, out));
  EXPECT_EQ(ReadFile(out), "gamma!");
  // Saving to the same path again replaces the file written before.
  ASSERT_TRUE(pak.SaveFileFromPAK(1, out));
  EXPECT_EQ(ReadFile(out), "") << "a zero-length entry gives an empty file";
}

TEST_F(PakFileTest, CopiesEntriesLargerThanOneCopyPiece) {
  // 300 KiB and 7 bytes is an odd size, so the copy ends on a partial piece whatever power-of-two
  // piece size is used. The values i*31 mod 251 repeat every 251 bytes, so a piece written at the
  // wrong offset changes the output.
  std::string big(300 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  ASSERT_TRUE(Open(BuildPack({{"x", "head"}, {"Sounds_big.wav", big}})));
  ASSERT_TRUE(pak.SaveFileFromPAK(1, scratch.path() / "big"));
  EXPECT_EQ(ReadFile(scratch.path() / "big"), big);
}

TEST_F(PakFileTest, NameIsTheFieldUpToTheFirstNulWithoutTrailingSpaces) {
  struct Case {
    std::string field;
    char pad;
    std::string name;
  };
  // Seven prefix characters plus 49 fill the 56-byte name field exactly, with no NUL, so this name
  // must end at the field's end.
  const std::string full56 = "Grafop_" + std::string(49, 'x');
  // A name ends at the first NUL, and spaces just before that end are dropped. Leading and inner
  // spaces stay, and a field of blanks gives an empty name.
  const Case cases[] = {
      {"Sounds_A.WAV", '\0', "Sounds_A.WAV"},
      {"Sounds_A.WAV", ' ', "Sounds_A.WAV"},
      {std::string("Sounds_A.WAV\0junk after", 23), ' ', "Sounds_A.WAV"},
      {std::string("Sounds_A.WAV  \0 ", 16), '\0', "Sounds_A.WAV"},
      {"  leading and inner spaces stay", ' ', "  leading and inner spaces stay"},
      {full56, '\0', full56},
      {std::string(56, ' '), ' ', ""},
  };
  std::vector<TestEntry> entries;
  for (const Case& c : cases) entries.emplace_back(c.field, "d", std::nullopt, std::nullopt, c.pad);
  ASSERT_TRUE(Open(BuildPack(entries)));
  // Seven cases give a last index of 6.
  ASSERT_EQ(pak.NumEntrys(), static_cast<std::int32_t>(std::size(cases)) - 1);
  for (std::size_t id = 0; id < std::size(cases); ++id) {
    EXPECT_EQ(pak.EntryName(static_cast<std::int32_t>(id)), cases[id].name) << "entry " << id;
  }
  // Entry 5 keeps all 56 bytes of its full field.
  EXPECT_EQ(pak.EntryName(5).size(), 56u);
}

// A directory entry is 56 name bytes plus a 4-byte position and a 4-byte length, so 64 directory
// bytes make one entry, index 0.
TEST_F(PakFileTest, ASixtyFourByteDirectoryHoldsOneEntry) {
  ASSERT_TRUE(Open(BuildPack({{"Sounds_CARD_FLIP.WAV", "riff"}})));
  EXPECT_EQ(pak.NumEntrys(), 0);
  EXPECT_EQ(pak.EntryName(0), "Sounds_CARD_FLIP.WAV");
}

TEST_F(PakFileTest, AnEmptyDirectoryIsAPackWithoutEntries) {
  ASSERT_TRUE(Open(BuildPack({})));
  // With no entries the last index is -1, and no lookup succeeds.
  EXPECT_EQ(pak.NumEntrys(), -1);
  EXPECT_EQ(pak.FindEntry("anything"), std::nullopt);
}

TEST_F(PakFileTest, DuplicateNamesAreBothListedAndTheSecondWins) {
  ASSERT_TRUE(Open(BuildPack({{"Sounds_X.WAV", "first"}, {"Sounds_X.WAV", "second"}})));
  EXPECT_EQ(pak.NumEntrys(), 1);
  // FindEntry gives the later of two equal names.
  EXPECT_EQ(pak.FindEntry("Sounds_X.WAV"), 1);
  EXPECT_EQ(pak.FindEntry("sounds_x.wav"), std::nullopt) << "names compare exactly";

  const fs::path out = scratch.path() / "X.WAV";
  // Both duplicates can still be saved by index, and the second save replaces the first at the
  // same path.
  ASSERT_TRUE(pak.SaveFileFromPAK(0, out));
  ASSERT_TRUE(pak.SaveFileFromPAK(1, out));
  EXPECT_EQ(ReadFile(out), "second");
}

TEST_F(PakFileTest, AnIdOutsideTheDirectoryIsACallerError) {
  ASSERT_TRUE(Open(BuildPack({{"a", "1"}})));
  // An id one past the last, or -1, throws std::out_of_range; it does not come back as a status.
  EXPECT_THROW((void)pak.EntryName(1), std::out_of_range);
  EXPECT_THROW((void)pak.EntrySize(-1), std::out_of_range);
  EXPECT_THROW((void)pak.SaveFileFromPAK(7, scratch.path() / "x"), std::out_of_range);
}

// Broken and hostile packs: each is refused with a message naming the pack and the fault, and the
// reader keeps nothing of it.
struct BrokenPack {
  const char* what;
  std::string bytes;
  const char* message;
};

std::vector<BrokenPack> BrokenPacks() {
  // The good pack is 156 bytes: 12 of header, 16 of data and two 64-byte entries. Cutting 10 bytes
  // therefore ends inside the directory, and keeping 20 ends inside the data.
  const std::string good = BuildPack({{"Sounds_A.WAV", "0123456789"}, {"Sounds_B.WAV", "abcdef"}});
  const std::vector<TestEntry> one = {{"Sounds_A.WAV", "0123456789"}};
  // Builds a one-entry pack whose entry claims the given position and length, while its real data
  // stays 10 bytes at offset 12.
  const auto withEntry = [&](std::int32_t pos, std::int32_t len) {
    return BuildPack({TestEntry("Sounds_A.WAV", "0123456789", pos, len)});
  };
  // 0x7FFFFFC0 directory bytes would be 33554431 entries, over the 65536 limit. 64000 bytes are
  // 1000 entries and fail only for lying beyond the file, and an offset of 4 starts inside the
  // 12-byte header. The one-entry pack is 86 bytes, so 100 bytes at 12 end at 112, past it.
  // 0x7FFFFFF0 twice sums to 0xFFFFFFE0, beyond 32 signed bits, yet that case must still read as
  // beyond the end.
  return {
      {"empty file", "", "fewer than its 12-byte header"},
      {"header cut short", good.substr(0, 9), "fewer than its 12-byte header"},
      {"lower-case magic", BuildPack(one, "pack"), "does not begin with \"PACK\""},
      {"other magic", BuildPack(one, "PAK0"), "does not begin with \"PACK\""},
      {"directory cut off", good.substr(0, good.size() - 10), "directory lies beyond the end"},
      {"data and directory cut off", good.substr(0, 20), "directory lies beyond the end"},
      {"directory offset past the end", BuildPack(one, "PACK", 100000), "directory lies beyond"},
      {"negative directory offset", BuildPack(one, "PACK", -64), "negative offset or length"},
      {"negative directory length", BuildPack(one, "PACK", std::nullopt, -64), "negative offset or length"},
      {"absurd directory length", BuildPack(one, "PACK", std::nullopt, 0x7FFFFFC0),
       "more than 65536 entries"},
      {"directory length beyond the file", BuildPack(one, "PACK", std::nullopt, 64 * 1000),
       "directory lies beyond"},
      {"directory length not a multiple of 64", BuildPack(one, "PACK", std::nullopt, 63),
       "not a multiple of 64"},
      {"directory over the header", BuildPack(one, "PACK", 4), "overlaps the header"},
      {"entry offset past the end", withEntry(5000, 4), "entry 0 (\"Sounds_A.WAV\") (bytes 5000 to 5004)"},
      {"entry length past the end", withEntry(12, 100), "lies beyond the end of the file"},
      {"entry end past 2^31", withEntry(0x7FFFFFF0, 0x7FFFFFF0), "lies beyond the end of the file"},
      {"negative entry length", withEntry(12, -1), "negative offset (12) or length (-1)"},
      {"absurd negative entry length", withEntry(12, INT32_MIN), "negative offset"},
      {"negative entry offset", withEntry(-12, 4), "negative offset (-12)"},
  };
}

// Prints only the description, so a failing case is shown by its name and not by its bytes.
void PrintTo(const BrokenPack& pack, std::ostream* out) { *out << pack.what; }

// Parameterized on BrokenPack while keeping PakFileTest's scratch folder, pack path and reader.
class BrokenPackTest : public PakFileTest, public ::testing::WithParamInterface<BrokenPack> {};

// The fixture's reader has never opened anything before. An empty FileLoaded and a last index of
// -1 afterwards show that a refused pack leaves no part of itself in the reader.
TEST_P(BrokenPackTest, IsRefusedWithAMessageAndLeavesNoTrace) {
  const PakStatus opened = Open(GetParam().bytes);
  EXPECT_FALSE(opened);
  EXPECT_THAT(opened.error, HasSubstr("resource pack \"" + packPath.string() + "\""));
  EXPECT_THAT(opened.error, HasSubstr(GetParam().message));
  EXPECT_EQ(pak.FileLoaded(), "");
  EXPECT_EQ(pak.NumEntrys(), -1);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "lower-case magic" becomes lower_case_magic.
INSTANTIATE_TEST_SUITE_P(Packs, BrokenPackTest, ::testing::ValuesIn(BrokenPacks()),
                         [](const ::testing::TestParamInfo<BrokenPack>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.what))
                             name += std::isalnum(c) ? c : '_';
                           return name;
                         });

// The second file starts with "pack" in lower case and is refused. The reader still reports the
// first pack and its entries.
TEST_F(PakFileTest, ARefusedPackLeavesThePreviousOneOpen) {
  ASSERT_TRUE(Open(BuildPack({{"Sounds_A.WAV", "abc"}})));
  const fs::path other = scratch.path() / "other.pak";
  WriteFile(other, "pack and nothing else");
  EXPECT_FALSE(pak.OpenQ2Pak(other));
  EXPECT_EQ(pak.FileLoaded(), packPath.string());
  EXPECT_EQ(pak.EntryName(0), "Sounds_A.WAV");
}

// A missing path and a folder both fail, each with its own message.
TEST_F(PakFileTest, MissingOrUnusualFilesAreRefused) {
  const PakStatus missing = pak.OpenQ2Pak(scratch.path() / "no.pak");
  EXPECT_THAT(missing.error, HasSubstr("no.pak\" cannot be opened"));
  EXPECT_THAT(pak.OpenQ2Pak(scratch.path()).error, HasSubstr("is not a regular file"));
}

// The pack is 176 bytes: 12 of header, 100 of data and 64 of directory. Cutting it to 50 after
// opening keeps the directory already read but loses the data, and both saving and reading notice
// this.
TEST_F(PakFileTest, APackCutShortAfterOpeningIsNoticedWhenCopying) {
  ASSERT_TRUE(Open(BuildPack({{"Sounds_A.WAV", std::string(100, 'a')}})));
  ASSERT_EQ(::truncate(packPath.c_str(), 50), 0);
  const PakStatus saved = pak.SaveFileFromPAK(0, scratch.path() / "A.WAV");
  EXPECT_THAT(saved.error, HasSubstr("has been replaced or changed since it was read"));
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(pak.ReadEntry(0, 1000, bytes));
}

// The target is a link to a file elsewhere. Neither save mode writes through it, so the linked
// file keeps its contents.
TEST_F(PakFileTest, SavingNeverWritesThroughALinkAtTheTarget) {
  ASSERT_TRUE(Open(BuildPack({{"Sounds_A.WAV", "payload"}})));
  const fs::path victim = scratch.path() / "victim";
  WriteFile(victim, "precious");
  const fs::path link = scratch.path() / "A.WAV";
  fs::create_symlink(victim, link);

  EXPECT_FALSE(pak.SaveFileFromPAK(0, link));
  EXPECT_FALSE(pak.SaveFileFromPAK(0, link, SaveMode::FreshOnly));
  EXPECT_EQ(ReadFile(victim), "precious");
}

// FreshOnly fails when the target exists and leaves the file as it was; Replace overwrites it.
TEST_F(PakFileTest, FreshOnlyRefusesAnExistingFile) {
  ASSERT_TRUE(Open(BuildPack({{"Sounds_A.WAV", "payload"}})));
  const fs::path existing = scratch.path() / "A.WAV";
  WriteFile(existing, "old");
  EXPECT_THAT(pak.SaveFileFromPAK(0, existing, SaveMode::FreshOnly).error, HasSubstr("cannot create"));
  EXPECT_EQ(ReadFile(existing), "old");
  EXPECT_TRUE(pak.SaveFileFromPAK(0, existing, SaveMode::Replace));
  EXPECT_EQ(ReadFile(existing), "payload");
}

// The limit is inclusive: a ten-byte entry is refused with a limit of 9 and read whole with 10.
TEST_F(PakFileTest, ReadEntryRefusesEntriesOverItsLimit) {
  ASSERT_TRUE(Open(BuildPack({{"Bitmaps_Back_800x600.jpg", "0123456789"}})));
  std::vector<std::uint8_t> bytes;
  EXPECT_THAT(pak.ReadEntry(0, 9, bytes).error, HasSubstr("more than the 9 it may have"));
  ASSERT_TRUE(pak.ReadEntry(0, 10, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
}

TEST(PrintableNameTest, EscapesEverythingOutsidePrintableAscii) {
  EXPECT_EQ(PrintableName("Sounds_A.WAV"), "Sounds_A.WAV");
  // The nine bytes are 'a', 0x1B, "[31m", a newline, a backslash and 0xE9. Printable ASCII stays
  // as it is, except the backslash, which is escaped like the others as \x plus two upper-case hex
  // digits, so an escape cannot be mistaken for a name's own backslash.
  EXPECT_EQ(PrintableName(std::string("a\x1b[31m\n\\\xe9", 9)), "a\\x1B[31m\\x0A\\x5C\\xE9");
}

}  // namespace
}  // namespace quindora
