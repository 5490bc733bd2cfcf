// Tests of unpacking the resource pack into res/ and removing it: good packs, hostile packs, planted links,
// interrupted unpacks; every test works inside its own scratch folder and checks nothing lands outside it.
#include "resources/unpack.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "language_helpers.h"
#include "pack_writer.h"
#include "resources/jpeg_to_bmp.h"

namespace quindora {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using testing::BuildPack;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ReadFile;
using testing::Snapshot;
using testing::TestEntry;
using testing::WriteFile;

// A small picture saved as a JPEG by SDL2_image, as the pack builder would.
std::string TinyJpeg(const fs::path& scratch, int width, int height) {
  // The unique_ptr frees the surface on every return. A failed allocation yields an empty string,
  // which callers assert against.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
  if (!picture) return {};
  // One flat colour fills the picture; its green of 120 is what the background test checks after
  // conversion.
  SDL_FillRect(picture.get(), nullptr, SDL_MapRGB(picture->format, 20, 120, 40));
  const fs::path file = scratch / "tiny.jpg";
  if (IMG_SaveJPG(picture.get(), file.c_str(), 90) != 0) return {};
  // The file is read back and removed at once, because TearDown allows only outside, cache and the
  // pack at the top of the scratch folder.
  std::string bytes = ReadFile(file);
  fs::remove(file);
  return bytes;
}

// A picture of noise, so that no block is flat and the scan data fills most of the file, as a JPEG.
std::string NoiseJpeg(const fs::path& scratch, int width, int height, std::uint32_t seed) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
  if (!picture) return {};
  auto* pixels = static_cast<std::uint8_t*>(picture->pixels);
  // Walks pitch times height bytes, so any row padding is filled too. Each byte is six bits of a
  // linear congruential sequence (0 to 63) plus i mod 160 (0 to 159), at most 222, so the sum
  // never wraps. The same seed always gives the same picture.
  for (int i = 0; i < picture->pitch * height; ++i) {
    seed = seed * 1103515245 + 12345;
    pixels[i] = static_cast<std::uint8_t>((seed >> 16) & 0x3F) + static_cast<std::uint8_t>(i % 160);
  }
  const fs::path file = scratch / "noise.jpg";
  // Removed after reading for the same reason as in TinyJpeg.
  if (IMG_SaveJPG(picture.get(), file.c_str(), 85) != 0) return {};
  std::string bytes = ReadFile(file);
  fs::remove(file);
  return bytes;
}

// The entries every good test pack starts with: one file per folder, the marker among them, a marker entry.
std::vector<TestEntry> GoodEntries() {
  // Entries 0 and 7 have no folder prefix and are skipped without a warning, and entries 1 to 6
  // fill one folder each. With therefore appends from index 8, the number the hostile-name
  // messages expect.
  return {{"dummy_start", "never extracted"},      {"fntFonts_fntDigit.bmp", "font sheet"},
          {"Sounds_CARD_FLIP.WAV", "RIFF flip"},   {"Bitmaps_mouse.bmp", "pointer"},
          {"Napoli_S_cardback.bmp", "royal back"}, {"Camoin_FrameBlue.bmp", "camoin frame"},
          {"Grafop_c01.bmp", "grafop ace"},        {"dumm", ""}};
}

class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means mkdtemp failed, and every path below would then be relative to the
    // working folder.
    ASSERT_FALSE(scratch.path().empty());
    // The outside folder holds a file at the marker's relative place, Sounds/CARD_FLIP.WAV, so a
    // link from the resource folder to it would look like a complete set.
    fs::create_directories(outside / "Sounds");
    WriteFile(outside / "keep.txt", "precious");
    WriteFile(outside / "Sounds" / "CARD_FLIP.WAV", "planted marker");
    // Taken after planting and compared in TearDown, to prove that nothing outside was written,
    // removed or replaced.
    outsideBefore = Snapshot(outside);
  }

  void TearDown() override {
    // Nothing but base/ (and the pack) may ever change in the scratch folder.
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    // Only these three names may sit at the top of the scratch folder, so any stray file a test or
    // the unpacker left there fails here.
    for (const fs::directory_entry& item : fs::directory_iterator(scratch.path())) {
      EXPECT_THAT(item.path().filename().string(), ::testing::AnyOf("outside", "cache", "res078.pak"));
    }
    // Only res may remain inside base, so work folders left by a run that was cut off must have
    // been removed.
    if (fs::exists(base)) {
      for (const fs::directory_entry& item : fs::directory_iterator(base)) {
        EXPECT_EQ(item.path().filename(), "res") << "left in the resource folder: " << item.path();
      }
    }
  }

  // Writes the pack to the fixture's path each time. Tests pass their own converter to count
  // calls, to fail, or to end the process at the background.
  UnpackOutcome Unpack(const std::vector<TestEntry>& entries, const JpegToBmp& convert = ConvertJpegToBmp) {
    WriteFile(packPath, BuildPack(entries));
    return UnpackResources(packPath, base, convert);
  }

  // The files of base/res, relative to it, with their contents; without the record of the pack they came
  // from, which the tests of reuse look at.
  std::set<std::string> Unpacked() const {
    // The record is left out because it holds the pack's path, which changes with each scratch
    // folder.
    std::set<std::string> files = Snapshot(ResourceRoot(base));
    std::erase_if(files, [](const std::string& file) { return file.starts_with("pack-origin"); });
    return files;
  }

  // Takes the first list by value, so the caller's list is left as it was.
  static std::vector<TestEntry> With(std::vector<TestEntry> entries, const std::vector<TestEntry>& more) {
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
  }

  // A leftover of an unpack that was cut off, as a crash would leave it.
  fs::path PlantLeftover() const {
    // A work folder beside res with a made-up suffix, holding a half-written marker.
    const fs::path leftover = base / "res.unpack-Zq81Lm";
    fs::create_directories(leftover / "Sounds");
    WriteFile(leftover / "Sounds" / "CARD_FLIP.WAV", "half written");
    return leftover;
  }

  testing::ScratchFolder scratch;
  // Both cache and quindora are missing at first, so the unpacker must create two levels; the
  // permissions test checks both.
  fs::path base = scratch.path() / "cache" / "quindora";
  fs::path packPath = scratch.path() / "res078.pak";
  fs::path outside = scratch.path() / "outside";
  std::set<std::string> outsideBefore;
};

// As Snapshot writes them: folders end with a slash and files read "path = contents". There are
// six folders with one file each, and neither unprefixed entry nor pack-origin is among them.
std::set<std::string> GoodSet() {
  return {"fntFonts/", "fntFonts/fntDigit.bmp = font sheet",  "Sounds/", "Sounds/CARD_FLIP.WAV = RIFF flip",
          "Bitmaps/",  "Bitmaps/mouse.bmp = pointer",         "Napoli/", "Napoli/S_cardback.bmp = royal back",
          "Camoin/",   "Camoin/FrameBlue.bmp = camoin frame", "Grafop/", "Grafop/c01.bmp = grafop ace"};
}

mode_t Permissions(const fs::path& path) {
  // lstat looks at a link itself. The zeroed struct makes a missing path read as 0, which fails
  // any comparison with 0700. The mask keeps the permission bits together with the setuid, setgid
  // and sticky bits.
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST_F(UnpackTest, PutsEveryEntryInItsPrefixFolderAndSkipsMarkerEntries) {
  const UnpackOutcome outcome = Unpack(GoodEntries());
  ASSERT_TRUE(outcome) << outcome.error;
  EXPECT_FALSE(outcome.reused);
  EXPECT_THAT(outcome.warnings, IsEmpty());
  EXPECT_EQ(Unpacked(), GoodSet());
  // The marker file decides whether a set counts as complete, both for reuse and for unforced
  // removal.
  EXPECT_TRUE(fs::is_regular_file(MarkerFile(base)));
}

TEST_F(UnpackTest, CreatesTheFoldersPrivateToTheUser) {
  ASSERT_TRUE(Unpack(GoodEntries()));
  // Exactly 0700: no group or other bits, and no setgid or sticky bit.
  EXPECT_EQ(Permissions(base), 0700u);
  EXPECT_EQ(Permissions(base.parent_path()), 0700u) << "missing folders on the way are private too";
  EXPECT_EQ(Permissions(ResourceRoot(base)), 0700u);
  for (const std::string_view folder : kResourceFolders) {
    EXPECT_EQ(Permissions(ResourceRoot(base) / folder), 0700u) << folder;
  }
}

TEST_F(UnpackTest, RefusesAResourceFolderOthersMayWriteTo) {
  fs::create_directories(base);
  ::chmod(base.c_str(), 0777);
  const UnpackOutcome outcome = Unpack(GoodEntries());
  EXPECT_THAT(outcome.error, HasSubstr("may be written by other users"));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

TEST_F(UnpackTest, TheBackgroundJpegYieldsTheJpegAndABmpBesideIt) {
  const std::string jpeg = TinyJpeg(scratch.path(), 8, 6);
  ASSERT_FALSE(jpeg.empty()) << IMG_GetError();
  ASSERT_TRUE(Unpack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", jpeg}})));

  const fs::path bitmaps = ResourceRoot(base) / "Bitmaps";
  // The JPEG is kept byte for byte beside the BMP made from it.
  EXPECT_EQ(ReadFile(bitmaps / "Back_800x600.jpg"), jpeg);
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> bmp(
      SDL_LoadBMP((bitmaps / "Back_800x600.bmp").c_str()), SDL_FreeSurface);
  ASSERT_NE(bmp, nullptr) << SDL_GetError();
  EXPECT_EQ(bmp->w, 8);
  EXPECT_EQ(bmp->h, 6);
  Uint8 r = 0, g = 0, b = 0;
  // The first pixel is read as four bytes and masked to its low three. Green may drift by up to 8
  // because JPEG is lossy.
  SDL_GetRGB(*static_cast<Uint32*>(bmp->pixels) & 0xFFFFFF, bmp->format, &r, &g, &b);
  EXPECT_NEAR(g, 120, 8) << "the picture survives the conversion";
}

TEST_F(UnpackTest, OnlyTheExactBackgroundNameIsConverted) {
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  // A lower-case b is not the background name. A blank after the Napoli prefix is accepted, and
  // the conversion happens in that folder too.
  ASSERT_TRUE(
      Unpack(With(GoodEntries(), {{"Bitmaps_back_800x600.jpg", jpeg}, {"Napoli_ Back_800x600.jpg", jpeg}})));
  EXPECT_FALSE(fs::exists(ResourceRoot(base) / "Bitmaps" / "Back_800x600.bmp"))
      << "the name is case-sensitive";
  EXPECT_TRUE(fs::exists(ResourceRoot(base) / "Napoli" / "Back_800x600.bmp"))
      << "surrounding spaces are ignored";
}

TEST_F(UnpackTest, ALaterEntryOfTheSameNameWins) {
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  // Order within the pack decides. The second CARD_FLIP replaces the first, and a packed BMP that
  // comes after the JPEG replaces the BMP converted from it.
  const UnpackOutcome outcome = Unpack(With(GoodEntries(), {{"Sounds_CARD_FLIP.WAV", "second flip"},
                                                            {"Bitmaps_Back_800x600.jpg", jpeg},
                                                            {"Bitmaps_Back_800x600.bmp", "packed bmp"}}));
  ASSERT_TRUE(outcome) << outcome.error;
  EXPECT_EQ(ReadFile(MarkerFile(base)), "second flip");
  EXPECT_EQ(ReadFile(ResourceRoot(base) / "Bitmaps" / "Back_800x600.bmp"), "packed bmp");
}

TEST_F(UnpackTest, AnEntryWithoutAKnownPrefixIsSkippedWithAWarning) {
  // Names without a known prefix, including an absolute path and a lower-case prefix, are only
  // warned about and skipped. A name with a good prefix and a bad rest refuses the whole pack (see
  // HostileName).
  const UnpackOutcome outcome = Unpack(
      With(GoodEntries(), {{"Music_theme.ogg", "tune"}, {"/abs/evil", "x"}, {"sounds_lower.wav", "y"}}));
  ASSERT_TRUE(outcome) << outcome.error;
  // Warnings follow pack order and give each entry's index, 8 to 10, and its quoted name.
  EXPECT_THAT(
      outcome.warnings,
      ElementsAre(HasSubstr("entry 8 (\"Music_theme.ogg\") has no known folder prefix and was skipped"),
                  HasSubstr("entry 9 (\"/abs/evil\")"), HasSubstr("entry 10 (\"sounds_lower.wav\")")));
  EXPECT_EQ(Unpacked(), GoodSet()) << "nothing lands in the previous entry's folder";
}

// Entry names that would leave their folder or could not be a file name: the whole pack is refused.
struct HostileName {
  const char* what;
  std::string name;
  const char* message;
};

class HostileNameTest : public UnpackTest, public ::testing::WithParamInterface<HostileName> {};

void PrintTo(const HostileName& name, std::ostream* out) { *out << name.what; }

// The bad entry is index 8, the first one after GoodEntries.
TEST_P(HostileNameTest, IsRefusedAndNothingIsWritten) {
  const UnpackOutcome outcome = Unpack(With(GoodEntries(), {{GetParam().name, "payload"}}));
  EXPECT_THAT(outcome.error, AllOf(HasSubstr("resource pack \"" + packPath.string() + "\""),
                                   HasSubstr("entry 8"), HasSubstr(GetParam().message)));
  // Every byte of the message must be printable ASCII, so names holding control bytes or bytes
  // above 0x7E must reach it escaped.
  for (const char c : outcome.error) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "the message is safe to print";
  // A refusal leaves no res folder, and TearDown checks that no work folder is left either.
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

// A slash and a backslash both count as leaving the folder, and '.' or '..' alone name a folder.
// Bytes below 0x20, 0x7F, and bytes above it such as 0xE9 are refused. A lone NUL in the name
// field reads as an empty name, since a name ends at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileName{"parent", "Sounds_../../evil", "would leave its folder"},
                      HostileName{"dotdot", "Sounds_..", "names a folder"},
                      HostileName{"dot", "Bitmaps_.", "names a folder"},
                      HostileName{"absolute", "Sounds_/tmp/evil", "would leave its folder"},
                      HostileName{"subfolder", "Napoli_a/b.bmp", "would leave its folder"},
                      HostileName{"backslash", "Bitmaps_a\\b", "would leave its folder"},
                      HostileName{"windows_parent", "Grafop_..\\..\\evil", "would leave its folder"},
                      HostileName{"bell", "Sounds_bell\x07.wav", "control character"},
                      HostileName{"escape", "Sounds_\x1b[31mred", "control character"},
                      HostileName{"newline", "Camoin_a\nb", "control character"},
                      HostileName{"delete", "Camoin_a\x7f", "control character"},
                      HostileName{"latin1", "Sounds_caf\xe9.wav", "outside ASCII"},
                      HostileName{"empty_file_name", "Sounds_", "no file name after its folder prefix"},
                      HostileName{"empty_name", std::string(1, '\0'), "has an empty name"}),
    [](const ::testing::TestParamInfo<HostileName>& info) { return std::string(info.param.what); });

// In each language the game speaks, a damaged pack is told in that language, with the pack's path, the
// entry and every number of the English message in its place.
class DamagedPackWordsTest : public UnpackTest, public ::testing::WithParamInterface<const char*> {};

// Each pack is refused twice, first in English and then in the chosen language, and the two
// messages are compared.
TEST_P(DamagedPackWordsTest, AreThePlayersOwnWithEveryDetailKept) {
  const std::string good = BuildPack(GoodEntries());
  // The packs cover the reader's faults (one byte cut, a 63-byte directory, wrong magic), a pack
  // without the marker, each kind of bad name, and a background that is not a JPEG.
  const std::vector<std::pair<const char*, std::string>> packs = {
      {"truncated", good.substr(0, good.size() - 1)},
      {"directory not whole entries", BuildPack(GoodEntries(), "PACK", std::nullopt, 63)},
      {"not a pack", "PAK0 and more bytes"},
      {"without the marker", BuildPack({{"Bitmaps_mouse.bmp", "pointer"}})},
      {"path separator", BuildPack(With(GoodEntries(), {{"Sounds_../evil", "x"}}))},
      {"a folder's name", BuildPack(With(GoodEntries(), {{"Sounds_..", "x"}}))},
      {"control character", BuildPack(With(GoodEntries(), {{"Sounds_a\x07", "x"}}))},
      {"beyond ASCII", BuildPack(With(GoodEntries(), {{"Sounds_caf\xe9", "x"}}))},
      {"no file name", BuildPack(With(GoodEntries(), {{"Sounds_", "x"}}))},
      {"background not a JPEG", BuildPack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", "not a JPEG"}}))},
  };
  const auto refusal = [&](const std::string& bytes) {
    WriteFile(packPath, bytes);
    // Each refusal leaves no res folder, so the same base serves every pack in turn.
    return UnpackResources(packPath, base, ConvertJpegToBmp).error;
  };
  for (const auto& [what, bytes] : packs) {
    SCOPED_TRACE(what);
    const std::string english = refusal(bytes);
    ASSERT_THAT(english, HasSubstr("resource pack \"" + packPath.string() + "\""));
    std::string translated;
    {
      // The block limits the Language object to the translated call, so the next pack's English
      // refusal is taken outside it.
      const testing::Language language(GetParam());
      translated = refusal(bytes);
    }
    EXPECT_NE(translated, english);
    EXPECT_THAT(translated, HasSubstr("\"" + packPath.string() + "\""));
    std::string number;
    // Splits the English message into runs of digits; the appended blank flushes a run at the very
    // end. Each run must appear in the translation, except runs that also occur in the pack path,
    // such as 078 from res078.pak, which the path check already covers.
    for (const char c : english + ' ') {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        number += c;
      } else if (!number.empty()) {
        if (packPath.string().find(number) == std::string::npos) {
          EXPECT_THAT(translated, HasSubstr(number));
        }
        number.clear();
      }
    }
  }
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

// Each language code becomes the test's name, so a code may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Languages, DamagedPackWordsTest, ::testing::ValuesIn(testing::kLanguages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(UnpackTest, BrokenPacksAreRefusedWithTheReadersMessage) {
  std::string pack = BuildPack(GoodEntries());
  // The directory comes last in the pack, so dropping the final byte cuts the directory short.
  WriteFile(packPath, pack.substr(0, pack.size() - 1));
  EXPECT_THAT(UnpackResources(packPath, base, ConvertJpegToBmp).error, HasSubstr("is truncated or damaged"));
  EXPECT_THAT(UnpackResources(scratch.path() / "missing.pak", base, ConvertJpegToBmp).error,
              HasSubstr("missing.pak\" cannot be opened"));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

TEST_F(UnpackTest, APackWithoutTheMarkerIsNotTheGamesPack) {
  // Without Sounds_CARD_FLIP.WAV the pack is refused, even though its other entry is valid.
  const UnpackOutcome outcome = Unpack({{"Bitmaps_mouse.bmp", "pointer"}, {"dummy", ""}});
  EXPECT_THAT(outcome.error, HasSubstr("holds no entry \"Sounds_CARD_FLIP.WAV\""));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

TEST_F(UnpackTest, ABadBackgroundJpegIsRefused) {
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  std::string huge = jpeg;  // a frame header claiming 40000 x 40000 pixels
  // In the frame header found here, FF C0 is followed by a two-byte length and the precision byte
  // at +4. Height follows at +5 and width at +7, both high byte first; 0x9C40 is 40000.
  const std::size_t frame = huge.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  huge.replace(frame + 5, 4, "\x9C\x40\x9C\x40");
  std::string corrupt = jpeg;  // a sample precision no decoder knows
  corrupt[frame + 4] = 7;

  // Text that is not a JPEG, a claim too large to decode, and a header libjpeg rejects each give
  // their own message.
  EXPECT_THAT(Unpack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", "not a picture"}})).error,
              HasSubstr("is not a JPEG picture"));
  EXPECT_THAT(Unpack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", huge}})).error,
              HasSubstr("claims a picture of 40000 x 40000 pixels"));
  EXPECT_THAT(Unpack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", corrupt}})).error,
              HasSubstr("cannot be turned into a BMP"));
  // Cut to a tenth: libjpeg would only warn and grey out the rest of the table.
  const std::string whole = NoiseJpeg(scratch.path(), 200, 150, 5);
  ASSERT_FALSE(whole.empty());
  // libjpeg's own warning text is carried into the refusal.
  EXPECT_THAT(Unpack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", whole.substr(0, whole.size() / 10)}}))
                  .error,
              AllOf(HasSubstr("cannot be turned into a BMP"), HasSubstr("Premature end of JPEG file")));
  // None of the four refusals leaves a res folder.
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

// The background's frame header decides before anything is decoded or written: a JPEG claiming more than
// the game's largest picture side never reaches the decoder, one at the limit does.
TEST_F(UnpackTest, ABackgroundClaimingTooLargeAPictureIsNeverDecoded) {
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  const std::size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // Writes height, then width, high byte first, into the frame header found above.
  const auto claiming = [&](int width, int height) {
    std::string claim = jpeg;
    claim[frame + 5] = static_cast<char>(height >> 8);
    claim[frame + 6] = static_cast<char>(height & 0xFF);
    claim[frame + 7] = static_cast<char>(width >> 8);
    claim[frame + 8] = static_cast<char>(width & 0xFF);
    return claim;
  };
  int decoded = 0;
  // Counts each call and returns the bytes 'B','M' with no error. An accepted claim therefore
  // completes without decoding a picture that only claims its size.
  const JpegToBmp counting = [&decoded](std::span<const std::uint8_t>) {
    ++decoded;
    return PictureConversion{{'B', 'M'}, ""};
  };
  struct Claim {
    int width;
    int height;
    bool taken;
  };
  // A side over kMaxPictureSide is refused whichever side it is, while both sides at exactly
  // kMaxPictureSide are accepted, so the limit is inclusive.
  for (const Claim claim :
       {Claim{8192, 8192, false}, Claim{kMaxPictureSide + 1, 600, false},
        Claim{800, kMaxPictureSide + 1, false}, Claim{kMaxPictureSide, kMaxPictureSide, true}}) {
    decoded = 0;
    const UnpackOutcome outcome = Unpack(
        With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", claiming(claim.width, claim.height)}}), counting);
    const std::string size = std::to_string(claim.width) + " x " + std::to_string(claim.height);
    EXPECT_EQ(outcome.ok(), claim.taken) << size << ": " << outcome.error;
    // A refused claim never reaches the converter, because the size is judged from the header
    // before any decoding.
    EXPECT_EQ(decoded, claim.taken ? 1 : 0) << size;
    if (!claim.taken) {
      EXPECT_THAT(outcome.error, HasSubstr("claims a picture of " + size + " pixels"));
      EXPECT_FALSE(fs::exists(ResourceRoot(base))) << size;
    }
    // Forced removal clears each claim's result, so every claim starts with no res folder and the
    // check on res sees only its own outcome.
    ASSERT_TRUE(RemoveResourceFolders(base, true));
  }
}

TEST_F(UnpackTest, ACompleteSetFromTheSamePackIsReusedWithoutUnpacking) {
  ASSERT_TRUE(Unpack(GoodEntries()));
  // The record holds the pack's path on a line of its own.
  EXPECT_THAT(ReadFile(ResourceRoot(base) / "pack-origin"), HasSubstr("pack " + packPath.string() + "\n"));
  // A file changed after unpacking is still there after the next call, so the reused set is kept
  // as found and not unpacked again.
  WriteFile(ResourceRoot(base) / "Bitmaps" / "mouse.bmp", "edited since");

  const UnpackOutcome again = UnpackResources(packPath, base, ConvertJpegToBmp);
  ASSERT_TRUE(again) << again.error;
  EXPECT_TRUE(again.reused);
  EXPECT_EQ(ReadFile(ResourceRoot(base) / "Bitmaps" / "mouse.bmp"), "edited since");
}

// A complete set left by a run that ended early (or planted) is trusted only for the pack it came from:
// another pack, the same path holding another file, or a set without a record are unpacked afresh.
TEST_F(UnpackTest, ACompleteSetFromAnotherPackIsNotTrusted) {
  // Another pack of the very same layout: only the pointer's bytes differ.
  const auto otherEntries = [] {
    // Only the pointer's text changes case, so both packs have the same size and layout and differ
    // in those bytes alone.
    std::vector<TestEntry> entries = GoodEntries();
    entries[3] = {"Bitmaps_mouse.bmp", "POINTER"};
    return entries;
  };
  // Kept inside cache so TearDown's check of the scratch folder's top level still passes.
  const fs::path elsewhere = scratch.path() / "cache" / "other.pak";
  fs::create_directories(elsewhere.parent_path());
  struct Planting {
    const char* what;
    std::function<void()> plant;  // leaves a complete set behind and the good pack at packPath
  };
  // Four ways a set with a marker ends up beside the good pack: unpacked from a pack at another
  // path, from a different file later renamed onto the path, from the same file before it was
  // rewritten, or stripped of its record.
  const Planting plantings[] = {
      {"a set from a pack elsewhere",
       [&] {
         WriteFile(elsewhere, BuildPack(otherEntries()));
         ASSERT_TRUE(UnpackResources(elsewhere, base, ConvertJpegToBmp));
         WriteFile(packPath, BuildPack(GoodEntries()));
       }},
      {"a set from the file that lay at the same path before",
       [&] {
         ASSERT_TRUE(Unpack(otherEntries()));
         WriteFile(elsewhere, BuildPack(GoodEntries()));
         // Renaming puts a different file at the same path.
         fs::rename(elsewhere, packPath);
       }},
      {"a set from the same file before it was written over",
       [&] {
         ASSERT_TRUE(Unpack(otherEntries()));
         // Moving the time a second past the old one makes the rewrite change the file's
         // modification time, even where two quick writes would get the same stamp.
         const auto stamp = fs::last_write_time(packPath);
         WriteFile(packPath, BuildPack(GoodEntries()));
         fs::last_write_time(packPath, stamp + std::chrono::seconds(1));
       }},
      {"a set without a record",
       [&] {
         ASSERT_TRUE(Unpack(otherEntries()));
         // Without pack-origin, nothing ties the set to any pack.
         fs::remove(ResourceRoot(base) / "pack-origin");
         WriteFile(packPath, BuildPack(GoodEntries()));
       }},
  };
  for (const Planting& planting : plantings) {
    SCOPED_TRACE(planting.what);
    // An ASSERT inside a planting returns only from its lambda. The test still fails, and the
    // marker check right after it stops the loop when no set was left.
    planting.plant();
    ASSERT_TRUE(fs::is_regular_file(MarkerFile(base)));
    const UnpackOutcome outcome = UnpackResources(packPath, base, ConvertJpegToBmp);
    ASSERT_TRUE(outcome) << outcome.error;
    // None of the four sets is reused: the set is unpacked anew and equals the good pack's.
    EXPECT_FALSE(outcome.reused);
    EXPECT_EQ(Unpacked(), GoodSet());
    // Clears the set so the next planting starts from an empty base.
    ASSERT_TRUE(RemoveResourceFolders(base));
  }
}

TEST_F(UnpackTest, ASetIsNotReusedWhenItsPackCannotBeRead) {
  ASSERT_TRUE(Unpack(GoodEntries()));
  // A set from the first run exists, yet a pack that cannot be opened is an error and not a reason
  // to use that set.
  const UnpackOutcome again = UnpackResources(scratch.path() / "gone.pak", base, ConvertJpegToBmp);
  EXPECT_THAT(again.error, HasSubstr("gone.pak\" cannot be opened"));
}

TEST_F(UnpackTest, AnUnpackCutOffHalfwayIsNotTrustedByTheNextStart) {
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  // The background comes after the marker, so the marker is already written when the run dies.
  const auto entries = With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", jpeg}, {"Grafop_c02.bmp", "late"}});
  // EXPECT_EXIT runs the unpack in a child process. The converter ends it with _exit(3) at the
  // background, so no cleanup runs and whatever the run wrote stays on disk.
  EXPECT_EXIT(
      { (void)Unpack(entries, [](std::span<const std::uint8_t>) -> PictureConversion { ::_exit(3); }); },
      ::testing::ExitedWithCode(3), "");
  // Neither res nor the marker exists, so the dead run's files never became res.
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
  EXPECT_FALSE(fs::exists(MarkerFile(base)));

  const UnpackOutcome next = Unpack(entries);
  ASSERT_TRUE(next) << next.error;
  EXPECT_FALSE(next.reused);
  // The entry after the background shows that the second run went to the end.
  EXPECT_EQ(ReadFile(ResourceRoot(base) / "Grafop" / "c02.bmp"), "late");
  // TearDown checks that the dead run's folder is gone.
}

TEST_F(UnpackTest, ASetWithoutTheMarkerIsReplacedAndLeftoversRemoved) {
  fs::create_directories(ResourceRoot(base) / "Bitmaps");
  WriteFile(ResourceRoot(base) / "Bitmaps" / "stale.bmp", "old");
  // A stale file in res without a marker, plus a planted work folder. The unpack must replace the
  // first and remove the second; TearDown checks the second.
  PlantLeftover();

  const UnpackOutcome outcome = Unpack(GoodEntries());
  ASSERT_TRUE(outcome) << outcome.error;
  EXPECT_FALSE(outcome.reused);
  EXPECT_EQ(Unpacked(), GoodSet());
}

TEST_F(UnpackTest, AFailedUnpackLeavesNothingBehind) {
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  const UnpackOutcome outcome =
      Unpack(With(GoodEntries(), {{"Bitmaps_Back_800x600.jpg", jpeg}}), [](std::span<const std::uint8_t>) {
        // The converter fails with its own words, which must appear in the outcome's error.
        return PictureConversion{{}, "disk on fire"};
      });
  EXPECT_THAT(outcome.error, HasSubstr("disk on fire"));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

// Links planted where the unpacker works are replaced, never followed; the fixture's outside folder
// (which holds a fake marker) must come through untouched.
struct PlantedLink {
  const char* what;
  void (*plant)(const fs::path& base, const fs::path& outside);
};

class PlantedLinkTest : public UnpackTest, public ::testing::WithParamInterface<PlantedLink> {};

void PrintTo(const PlantedLink& link, std::ostream* out) { *out << link.what; }

TEST_P(PlantedLinkTest, IsNotFollowed) {
  // Base is created first, so each planting can put its link inside it.
  fs::create_directories(base);
  GetParam().plant(base, outside);

  const UnpackOutcome outcome = Unpack(GoodEntries());
  ASSERT_TRUE(outcome) << outcome.error;
  EXPECT_FALSE(outcome.reused) << "a marker reached through a link is not trusted";
  EXPECT_EQ(Unpacked(), GoodSet());
  // The resource root ends as a real folder, even where a link stood in its place.
  EXPECT_FALSE(fs::is_symlink(ResourceRoot(base)));

  // Forced removal takes the set away without touching what a link pointed to; TearDown compares
  // the outside folder.
  ASSERT_TRUE(RemoveResourceFolders(base, true));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(PlantedLink{"res_to_outside",
                                  [](const fs::path& base, const fs::path& outside) {
                                    fs::create_directory_symlink(outside, base / "res");
                                  }},
                      PlantedLink{"sounds_to_outside",
                                  [](const fs::path& base, const fs::path& outside) {
                                    fs::create_directory(base / "res");
                                    fs::create_directory_symlink(outside / "Sounds", base / "res" / "Sounds");
                                  }},
                      PlantedLink{"marker_to_outside",
                                  [](const fs::path& base, const fs::path& outside) {
                                    fs::create_directories(base / "res" / "Sounds");
                                    fs::create_symlink(outside / "Sounds" / "CARD_FLIP.WAV",
                                                       base / "res" / "Sounds" / "CARD_FLIP.WAV");
                                  }},
                      PlantedLink{"bitmaps_in_leftover_to_outside",
                                  [](const fs::path& base, const fs::path& outside) {
                                    fs::create_directory(base / "res.unpack-AbC123");
                                    fs::create_directory_symlink(outside,
                                                                 base / "res.unpack-AbC123" / "Bitmaps");
                                  }},
                      PlantedLink{"leftover_itself_to_outside",
                                  [](const fs::path& base, const fs::path& outside) {
                                    fs::create_directory_symlink(outside, base / "res.unpack-XyZ789");
                                  }}),
    [](const ::testing::TestParamInfo<PlantedLink>& info) { return std::string(info.param.what); });

TEST_F(UnpackTest, RemoveResourceFoldersDeletesTheWholeSet) {
  ASSERT_TRUE(Unpack(GoodEntries()));
  // Removal takes res but keeps base.
  ASSERT_TRUE(RemoveResourceFolders(base));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
  EXPECT_TRUE(fs::is_directory(base));
  EXPECT_TRUE(RemoveResourceFolders(base)) << "a second call finds nothing to do";
}

TEST_F(UnpackTest, RemoveResourceFoldersWithoutTheMarkerDeletesNothing) {
  // A res with a file but no marker, plus a work folder.
  fs::create_directories(ResourceRoot(base) / "Bitmaps");
  WriteFile(ResourceRoot(base) / "Bitmaps" / "mouse.bmp", "pointer");
  const fs::path leftover = PlantLeftover();
  const std::set<std::string> before = Snapshot(base);

  // Without the marker, an unforced removal reports success but changes nothing.
  ASSERT_TRUE(RemoveResourceFolders(base));
  EXPECT_EQ(Snapshot(base), before);

  // Forced, it removes res and the work folder alike.
  ASSERT_TRUE(RemoveResourceFolders(base, /*ForceCleanup=*/true));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));
  EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(UnpackTest, ForcedCleanupRemovesLinksWithoutFollowingThem) {
  ASSERT_TRUE(Unpack(GoodEntries()));
  fs::remove_all(ResourceRoot(base) / "Bitmaps");
  // Bitmaps is replaced by a link to the outside folder, whose files must survive the forced
  // removal.
  fs::create_directory_symlink(outside, ResourceRoot(base) / "Bitmaps");
  ASSERT_TRUE(RemoveResourceFolders(base, true));
  EXPECT_FALSE(fs::exists(ResourceRoot(base)));

  // This time res itself is the link, and forced removal takes the link, not what it points to.
  fs::create_directory_symlink(outside, ResourceRoot(base));
  ASSERT_TRUE(RemoveResourceFolders(base, true));
  EXPECT_FALSE(fs::is_symlink(ResourceRoot(base)));
}

TEST_F(UnpackTest, RemoveResourceFoldersWithoutABaseFolderIsHarmless) {
  // With no base at all, both calls succeed and create nothing.
  EXPECT_TRUE(RemoveResourceFolders(base));
  EXPECT_TRUE(RemoveResourceFolders(base, true));
  EXPECT_FALSE(fs::exists(base));
}

// Two games starting at once: the second waits for the first to finish with its set, but not forever;
// past its patience it takes a private folder of its own.
TEST(ResourceSessionTest, KeepsASecondGameOutOfTheSharedFolderUntilTheFirstIsDone) {
  testing::ScratchFolder scratch;
  const fs::path base = scratch.path() / "cache" / "quindora";
  const fs::path runtime = scratch.path() / "runtime";
  fs::create_directories(runtime);
  // With a wait of zero, the first session takes the shared folder at once.
  ResourceSession first = ResourceSession::Begin(base, std::chrono::milliseconds(0), runtime);
  ASSERT_TRUE(first.held());
  EXPECT_EQ(first.Base(), base);
  // Beginning a session creates base private to the user.
  EXPECT_EQ(Permissions(base), 0700u);

  // flock locks belong to each opening of the file, so a second session in this process is kept out too.
  {
    // Waits 30 ms, then falls back to a private folder made directly under runtime, also 0700.
    const ResourceSession second = ResourceSession::Begin(base, std::chrono::milliseconds(30), runtime);
    EXPECT_FALSE(second.held());
    ASSERT_TRUE(second.isPrivate());
    EXPECT_EQ(second.Base().parent_path(), runtime);
    EXPECT_EQ(Permissions(second.Base()), 0700u);
  }
  // Destroying the second session removed its private folder.
  EXPECT_TRUE(fs::is_empty(runtime)) << "a private folder goes with its session";
  first.End();
  EXPECT_FALSE(first.held());
  // Once the first session has ended, a new one takes the shared folder again. It is a temporary,
  // destroyed at the end of this statement.
  EXPECT_TRUE(ResourceSession::Begin(base, std::chrono::milliseconds(0), runtime).held());
  EXPECT_TRUE(fs::is_empty(base)) << "an ended session leaves nothing behind";
}

// The first game stalls after unpacking, longer than the second waits: each game loads from a set that
// is its own, and whichever finishes first removes only its own set.
TEST(ResourceSessionTest, AGameThatStallsKeepsItsSetAndTheOtherGameItsOwn) {
  testing::ScratchFolder scratch;
  const fs::path base = scratch.path() / "cache" / "quindora";
  const fs::path runtime = scratch.path() / "runtime";
  fs::create_directories(runtime);
  const fs::path pack = scratch.path() / "res078.pak";
  WriteFile(pack, BuildPack(GoodEntries()));
  // The same filter as the fixture's Unpacked, for any base.
  const auto unpacked = [](const fs::path& folder) {
    std::set<std::string> files = Snapshot(ResourceRoot(folder));
    std::erase_if(files, [](const std::string& file) { return file.starts_with("pack-origin"); });
    return files;
  };

  // Runs once with each session ending first.
  for (const bool firstEndsFirst : {true, false}) {
    ResourceSession first = ResourceSession::Begin(base, std::chrono::milliseconds(0), runtime);
    // The first session unpacks into the shared base and keeps holding it.
    const UnpackOutcome firstSet = first.Unpack(pack, ConvertJpegToBmp);
    ASSERT_TRUE(firstSet) << firstSet.error;
    // The second waits 20 ms while the first still holds base, then works in a private folder.
    ResourceSession second = ResourceSession::Begin(base, std::chrono::milliseconds(20), runtime);
    const UnpackOutcome secondSet = second.Unpack(pack, ConvertJpegToBmp);
    ASSERT_TRUE(secondSet) << secondSet.error;
    EXPECT_FALSE(secondSet.reused) << "the set of a game that is still loading is never reused";
    EXPECT_THAT(secondSet.warnings, IsEmpty()) << "waiting for another game is no fault";
    // The two sets live in different folders.
    ASSERT_NE(first.Base(), second.Base());

    ResourceSession& ending = firstEndsFirst ? first : second;
    ResourceSession& loading = firstEndsFirst ? second : first;
    // Copied as a value before the other session ends.
    const fs::path loadingBase = loading.Base();
    // Each session removes only its own set and then ends; the other set must be whole afterwards.
    ASSERT_TRUE(RemoveResourceFolders(ending.Base()));
    ending.End();
    EXPECT_EQ(unpacked(loadingBase), GoodSet()) << (firstEndsFirst ? "second" : "first") << " game's set";
    ASSERT_TRUE(RemoveResourceFolders(loading.Base()));
    loading.End();
    // Once both have ended, no private folder remains and base is empty.
    EXPECT_TRUE(fs::is_empty(runtime));
    EXPECT_TRUE(fs::is_empty(base));
  }
}

// A cache folder that cannot be used is needed only while starting: the game unpacks into a private
// folder instead, says so, and removes it when done. Tests run as root, whom permissions do not stop,
// so the folder is made unusable by a file standing where it should be.
TEST(ResourceSessionTest, AnUnusableCacheFolderGivesWayToAPrivateFolder) {
  testing::ScratchFolder scratch;
  const fs::path runtime = scratch.path() / "runtime";
  fs::create_directories(runtime);
  const fs::path pack = scratch.path() / "res078.pak";
  WriteFile(pack, BuildPack(GoodEntries()));
  WriteFile(scratch.path() / "file", "not a folder");
  // A base that is a file, and a base beneath a file: neither can be created.
  for (const fs::path& base : {scratch.path() / "file", scratch.path() / "file" / "quindora"}) {
    ResourceSession session = ResourceSession::Begin(base, std::chrono::milliseconds(0), runtime);
    EXPECT_FALSE(session.held());
    ASSERT_TRUE(session.isPrivate()) << base;
    // The unpack still succeeds in the private folder, with one warning that names the unusable
    // base.
    const UnpackOutcome outcome = session.Unpack(pack, ConvertJpegToBmp);
    ASSERT_TRUE(outcome) << outcome.error;
    ASSERT_THAT(outcome.warnings, ::testing::SizeIs(1));
    EXPECT_THAT(outcome.warnings[0], AllOf(HasSubstr(base.string()), HasSubstr("private folder")));
    // Written after "quindora: ", as the program's other messages are.
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(outcome.warnings[0][0]))) << outcome.warnings[0];
    EXPECT_TRUE(fs::is_regular_file(MarkerFile(session.Base())));
    EXPECT_EQ(Permissions(session.Base()), 0700u);
    session.End();
    EXPECT_TRUE(fs::is_empty(runtime)) << base;
  }
  // The file that blocked the cache is left as it was.
  EXPECT_EQ(ReadFile(scratch.path() / "file"), "not a folder");

  // A broken pack is the pack's fault: no private folder helps, and none is made.
  WriteFile(pack, "PACK broken");
  // The cache is usable this time and the session holds it, so the pack's failure must not lead to
  // a private folder.
  ResourceSession session = ResourceSession::Begin(scratch.path() / "cache", std::chrono::milliseconds(0), runtime);
  ASSERT_TRUE(session.held());
  EXPECT_FALSE(session.Unpack(pack, ConvertJpegToBmp));
  EXPECT_FALSE(session.isPrivate());
  EXPECT_TRUE(fs::is_empty(runtime));
}

// A full or read-only cache folder, made for real in a private mount namespace (as root): writing the set
// fails there, and the game unpacks into a private folder instead.
TEST(ResourceSessionTest, AFullOrReadOnlyCacheFolderGivesWayToAPrivateFolder) {
  testing::ScratchFolder scratch;
  const fs::path runtime = scratch.path() / "runtime";
  const fs::path mounted = scratch.path() / "mounted";
  fs::create_directories(runtime);
  fs::create_directories(mounted);
  const fs::path pack = scratch.path() / "res078.pak";
  std::vector<TestEntry> entries = GoodEntries();
  // 256 KiB, four times the 64k tmpfs, so writing the set runs out of room.
  entries.emplace_back("Grafop_big.bmp", std::string(256 * 1024, 'x'));  // more than the mount holds
  WriteFile(pack, BuildPack(entries));

  // The mounts happen in a forked child, so the parent's mounts are never changed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child ends only through _exit and never returns from the test body, which would run the
  // scratch folder's destructor and the remaining tests a second time.
  if (child == 0) {
    // 77: no mount namespace here (not root); 0: both cases fell back; 1: a case failed.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    for (const bool readOnly : {false, true}) {
      // Each round mounts a fresh 64k tmpfs, open only to its owner. It is unmounted at the
      // round's end, so the next round starts empty.
      if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) _exit(77);
      const fs::path base = mounted / "quindora";
      ::mkdir(base.c_str(), 0700);
      if (readOnly && ::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(77);
      ResourceSession session = ResourceSession::Begin(base, std::chrono::milliseconds(0), runtime);
      const UnpackOutcome outcome = session.Unpack(pack, ConvertJpegToBmp);
      // Falling back means success in a private folder, with exactly one warning and a marker
      // there.
      const bool fellBack = outcome.ok() && session.isPrivate() && outcome.warnings.size() == 1 &&
                            fs::is_regular_file(MarkerFile(session.Base()));
      session.End();
      // Afterwards the private folder must be gone and no res left in the mounted base.
      const bool emptyAfter = fs::is_empty(runtime) && !fs::exists(ResourceRoot(base));
      ::umount(mounted.c_str());
      if (!fellBack || !emptyAfter) {
        // The child's error output reaches the parent's output, which the parent's failure message
        // points to.
        std::fprintf(stderr, "%s: %s %s\n", readOnly ? "read-only" : "full", outcome.error.c_str(),
                     outcome.warnings.empty() ? "" : outcome.warnings[0].c_str());
        _exit(1);
      }
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 77 means the child could not make the namespace or the mounts, as when not run as root, so the
  // test is skipped.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's lines above";
}

// Sets or unsets one environment variable for a scope, and on destruction restores its earlier
// value or its absence. The name must outlive the object, as the string literals used here do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultResourceBaseTest, FollowsTheCacheFolderConvention) {
  {
    // An absolute XDG_CACHE_HOME wins over HOME.
    ScopedEnv cache("XDG_CACHE_HOME", "/var/cache/me");
    ScopedEnv home("HOME", "/home/me");
    EXPECT_EQ(DefaultResourceBase(), fs::path("/var/cache/me/quindora"));
  }
  {
    // A relative one is ignored, and HOME/.cache is used.
    ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");
    ScopedEnv home("HOME", "/home/me");
    EXPECT_EQ(DefaultResourceBase(), fs::path("/home/me/.cache/quindora"));
  }
  {
    // With neither set there is no base.
    ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(DefaultResourceBase(), std::nullopt);
  }
}

// The background's BMP is written by the game itself in one pass: byte for byte what SDL's writer makes
// of the decoded picture, whatever its width (row padding) and contents.
TEST(Rgb24ToBmpTest, WritesTheBytesSdlWrites) {
  // A fixed seed, so every run compares the same pixels.
  std::uint32_t noise = 12345;
  // Widths 1, 3 and 7 make 24-bit rows of 3, 9 and 21 bytes, padded to 4, 12 and 24. 800 makes
  // 2400, already a multiple of four.
  for (const auto& [width, height] :
       {std::pair{1, 1}, std::pair{3, 2}, std::pair{7, 5}, std::pair{800, 600}}) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
    ASSERT_NE(picture, nullptr);
    auto* pixels = static_cast<std::uint8_t*>(picture->pixels);
    for (int i = 0; i < picture->pitch * height; ++i) {
      noise = noise * 1103515245 + 12345;
      pixels[i] = static_cast<std::uint8_t>(noise >> 16);
    }
    // Room for a 14-byte file header, a 124-byte info header and a 1024-byte palette, plus four
    // bytes a pixel, which covers any padded 24-bit row.
    std::vector<std::uint8_t> sdl(14 + 124 + 1024 + std::size_t(width) * height * 4);
    SDL_RWops* target = SDL_RWFromMem(sdl.data(), static_cast<int>(sdl.size()));
    ASSERT_EQ(SDL_SaveBMP_RW(picture.get(), target, 0), 0) << SDL_GetError();
    // Trimmed to what SDL actually wrote.
    sdl.resize(static_cast<std::size_t>(SDL_RWtell(target)));
    SDL_RWclose(target);
    EXPECT_EQ(Rgb24ToBmp(*picture), sdl) << width << " x " << height;
  }
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> other(
      SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  // A 32-bit picture gives an empty result rather than a BMP.
  EXPECT_TRUE(Rgb24ToBmp(*other).empty()) << "other pictures are left to SDL's writer";
}

// libjpeg decodes the background as SDL2_image did (the game used to decode it through SDL2_image, which
// uses the same library): the BMP is byte for byte the one made of SDL2_image's picture, for sizes that
// end inside a block and noise that leaves no block flat.
TEST(ConvertJpegToBmpTest, DecodesAsSdlImageDid) {
  testing::ScratchFolder scratch;
  // Sizes that are not multiples of 8 end inside a block, and the same seed serves all three.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{17, 9}, std::pair{333, 201}}) {
    const std::string jpeg = NoiseJpeg(scratch.path(), width, height, 777);
    ASSERT_FALSE(jpeg.empty()) << IMG_GetError();
    const fs::path file = scratch.path() / "noise.jpg";
    WriteFile(file, jpeg);
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> before(IMG_Load(file.c_str()), SDL_FreeSurface);
    ASSERT_NE(before, nullptr) << IMG_GetError();
    const PictureConversion converted =
        ConvertJpegToBmp({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()});
    ASSERT_TRUE(converted.error.empty()) << converted.error;
    // The game's BMP must equal Rgb24ToBmp of the picture SDL2_image decoded.
    EXPECT_EQ(converted.bmp, Rgb24ToBmp(*before)) << width << " x " << height;
  }
}

// A JPEG that libjpeg gives up on, or only warns about, is reported with libjpeg's reason; the process
// goes on.
TEST(ConvertJpegToBmpTest, ABrokenJpegGivesLibjpegsReason) {
  testing::ScratchFolder scratch;
  const std::string jpeg = TinyJpeg(scratch.path(), 4, 4);
  const std::size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  std::string precision = jpeg;
  precision[frame + 4] = 7;
  // Damaged scan data, which libjpeg only warns about: cut short, or a marker in its middle.
  const std::string noise = NoiseJpeg(scratch.path(), 200, 150, 99);
  // Large enough that its middle lies in the scan data.
  ASSERT_GT(noise.size(), 4000u);
  std::string marked = noise;
  // Two bytes at the middle are replaced by a marker.
  marked.replace(noise.size() / 2, 2, "\xFF\xD5");
  // Empty input, plain text, a JPEG cut before its frame header, a precision of 7, and scan data
  // cut to a tenth. Also scan data missing its last two bytes (a JPEG ends with a two-byte
  // end-of-image marker), and a marker in the scan.
  const struct {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"", "JPEG"},
      {"not a picture", "Not a JPEG file"},
      {jpeg.substr(0, frame), "Premature end of JPEG file"},
      {precision, "precision 7"},
      {noise.substr(0, noise.size() / 10), "Premature end of JPEG file"},
      {noise.substr(0, noise.size() - 2), "Premature end of JPEG file"},
      {marked, "Corrupt JPEG data"},
  };
  for (const auto& broken : cases) {
    const PictureConversion converted =
        ConvertJpegToBmp({reinterpret_cast<const std::uint8_t*>(broken.bytes.data()), broken.bytes.size()});
    // When there is an error, no BMP is given.
    EXPECT_TRUE(converted.bmp.empty());
    EXPECT_THAT(converted.error, HasSubstr("the JPEG cannot be decoded: ")) << broken.reason;
    EXPECT_THAT(converted.error, HasSubstr(broken.reason));
  }
}

TEST(JpegFrameSizeTest, ReadsTheFrameHeaderOnly) {
  testing::ScratchFolder scratch;
  const std::string jpeg = TinyJpeg(scratch.path(), 12, 5);
  const auto bytes = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  // 12 by 5 is read from the frame header of a real JPEG.
  const std::optional<PictureSize> size = JpegFrameSize(bytes(jpeg));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 12);
  EXPECT_EQ(size->height, 5);

  EXPECT_FALSE(JpegFrameSize(bytes("")));
  EXPECT_FALSE(JpegFrameSize(bytes("BM not a jpeg")));
  EXPECT_FALSE(JpegFrameSize(bytes(jpeg.substr(0, 30)))) << "cut before the frame header";
  // A start marker, then a frame header of length 11 with precision 8, height 0 and width 16.
  EXPECT_FALSE(
      JpegFrameSize(bytes(std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x00\x00\x10\x01\x01\x11\x00", 15))))
      << "a height of zero";
  // A segment whose length field says 1, less than its own two length bytes.
  EXPECT_FALSE(JpegFrameSize(bytes(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6))))
      << "a segment length below 2";
}

}  // namespace
}  // namespace quindora
