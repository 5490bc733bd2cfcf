// Checks the resource packs the builder writes: every file the game loads, in the right format and size,
// and the larger pack beside it: the same pictures at twice the size.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/glyph_set.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Pack {
  std::map<std::string, Bytes> files;
  std::vector<std::string> names;  // directory order, duplicates kept
  std::string problem;             // why the pack is malformed, empty when it is fine
};

Pack ParsePack(const Bytes& b) {
  Pack p;
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "PACK") {
    p.problem = "no PACK header";
    return p;
  }
  const std::uint32_t dir = Le32(b, 4), len = Le32(b, 8);
  if (len % 64 != 0 || dir < 12 || std::uint64_t{dir} + len != b.size()) {
    p.problem = "directory does not end the file or is not whole entries";
    return p;
  }
  for (std::uint32_t at = dir; at < dir + len; at += 64) {
    const auto name_end = std::find(b.begin() + at, b.begin() + at + 56, 0);
    if (name_end == b.begin() + at + 56) {
      p.problem = "name without NUL";
      return p;
    }
    const std::string name(b.begin() + at, name_end);
    const std::uint32_t off = Le32(b, at + 56), size = Le32(b, at + 60);
    if (off < 12 || std::uint64_t{off} + size > dir) {
      p.problem = "entry outside the data area: " + name;
      return p;
    }
    p.names.push_back(name);
    p.files[name] = Bytes(b.begin() + off, b.begin() + off + size);
  }
  return p;
}

struct Bmp {
  int width = 0, height = 0;
  std::string problem;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

constexpr std::uint32_t kMagenta = 0xFF00FF;

Bmp ParseBmp(const Bytes& b) {
  Bmp bmp;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    bmp.problem = "not a BMP";
    return bmp;
  }
  if (Le32(b, 14) != 40 || Le16(b, 26) != 1 || Le16(b, 28) != 24 || Le32(b, 30) != 0) {
    bmp.problem = "not a 24-bit uncompressed BMP";
    return bmp;
  }
  bmp.width = static_cast<int>(Le32(b, 18));
  bmp.height = static_cast<int>(Le32(b, 22));
  const std::size_t row = (static_cast<std::size_t>(bmp.width) * 3 + 3) & ~std::size_t{3};
  const std::size_t start = Le32(b, 10);
  if (bmp.width <= 0 || bmp.height <= 0 || start + row * bmp.height > b.size()) {
    bmp.problem = "bad size";
    return bmp;
  }
  bmp.rgb.resize(static_cast<std::size_t>(bmp.width) * bmp.height);
  for (int y = 0; y < bmp.height; ++y) {
    const std::size_t r = start + row * (bmp.height - 1 - y);
    for (int x = 0; x < bmp.width; ++x) {
      const std::size_t p = r + 3 * x;
      bmp.rgb[static_cast<std::size_t>(y) * bmp.width + x] = (b[p + 2] << 16) | (b[p + 1] << 8) | b[p];
    }
  }
  return bmp;
}

// What the game's RGB565 conversion turns a colour into.
std::uint16_t To565(std::uint32_t rgb) {
  return static_cast<std::uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 |
                                    ((rgb >> 3) & 0x1F));
}

// Every pixel is either exact magenta (transparent) or an art colour that stays visible in RGB565.
int PixelsKeyedByAccident(const Bmp& bmp) {
  return static_cast<int>(std::count_if(bmp.rgb.begin(), bmp.rgb.end(),
                                        [](std::uint32_t c) { return c != kMagenta && To565(c) == 0xF81F; }));
}

// The table background, decoded as the game's unpacker does; a picture with a problem when it is no JPEG.
Bmp DecodeJpeg(const Bytes& b) {
  Bmp image;
  SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
  SDL_Surface* rgb = decoded ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
  if (!rgb) {
    image.problem = std::string("not a JPEG: ") + IMG_GetError();
  } else {
    image.width = rgb->w;
    image.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
      const auto* row =
          static_cast<const std::uint8_t*>(rgb->pixels) + static_cast<std::ptrdiff_t>(y) * rgb->pitch;
      for (int x = 0; x < rgb->w; ++x)
        image.rgb.push_back(row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
    }
  }
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(decoded);
  return image;
}

bool IsBmpName(const std::string& name) {
  return name.size() > 4 && (name.ends_with(".bmp") || name.ends_with(".BMP"));
}
bool IsPictureName(const std::string& name) { return IsBmpName(name) || name.ends_with(".jpg"); }

Bmp DecodePicture(const std::string& name, const Bytes& b) {
  return IsBmpName(name) ? ParseBmp(b) : DecodeJpeg(b);
}

class PackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    first_ = new Bytes(ReadFile(PACK_RUN1));
    second_ = new Bytes(ReadFile(PACK_RUN2));
    pack_ = new Pack(ParsePack(*first_));
    large_ = new Pack(ParsePack(ReadFile(PACK_2X)));
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
    delete pack_;
    delete large_;
  }
  static const Pack& pack() { return *pack_; }
  static const Pack& large() { return *large_; }
  static const Bytes& File(const std::string& name) { return FileOf(*pack_, name); }
  static const Bytes& FileOf(const Pack& pack, const std::string& name) {
    static const Bytes kEmpty;
    const auto it = pack.files.find(name);
    return it == pack.files.end() ? kEmpty : it->second;
  }
  static Bytes* first_;
  static Bytes* second_;
  static Pack* pack_;
  static Pack* large_;  // drawn at twice the size
};

Bytes* PackTest::first_ = nullptr;
Bytes* PackTest::second_ = nullptr;
Pack* PackTest::pack_ = nullptr;
Pack* PackTest::large_ = nullptr;

struct DeckCase {
  const char* folder;
  int width, height;
};
constexpr DeckCase kDecks[] = {{"Napoli", 91, 151}, {"Camoin", 99, 153}, {"Grafop", 84, 153}};

std::vector<std::string> CardFiles() {
  std::vector<std::string> names;
  for (const char* rank : {"A", "2", "3", "4", "5", "6", "7", "J", "Q", "K"}) {
    for (const char* suit : {"C", "D", "H", "S"}) names.push_back(std::string(rank) + suit + ".BMP");
  }
  return names;
}

const char* const kSounds[] = {"CARD_FLIP.WAV", "CARD_FLIP2.WAV", "CARD_FLIP3.WAV", "SIGN1.WAV",
                               "SIGN2.WAV",     "SIGN3.WAV",      "SHUFFLE.WAV",    "INTRO.WAV",
                               "WIN_GAME.WAV",  "LOSE_GAME.WAV"};

TEST_F(PackTest, TwoRunsWriteIdenticalBytes) {
  ASSERT_FALSE(first_->empty());
  EXPECT_TRUE(*first_ == *second_) << "the builder is not repeatable";
}

TEST_F(PackTest, LayoutIsWellFormedWithUniqueNames) {
  ASSERT_EQ(pack().problem, "");
  std::vector<std::string> names = pack().names;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "duplicate entry name";
  for (const std::string& name : names) {
    const bool known_prefix = name.rfind("fntFonts_", 0) == 0 || name.rfind("Sounds_", 0) == 0 ||
                              name.rfind("Bitmaps_", 0) == 0 || name.rfind("Napoli_", 0) == 0 ||
                              name.rfind("Camoin_", 0) == 0 || name.rfind("Grafop_", 0) == 0 ||
                              name.rfind("dumm", 0) == 0;
    EXPECT_TRUE(known_prefix) << name;
  }
  // Per deck 40 faces, back, frame and the aids' two rings; five table pictures and the aids' two marks;
  // three fonts and their wider sheets, ten sounds and the two markers of the pack's ends.
  EXPECT_EQ(names.size(), 3u * 44 + 5 + 2 + 3 + 3 + 10 + 2);
}

TEST_F(PackTest, HoldsEveryFileTheGameLoads) {
  std::vector<std::string> wanted = {"Bitmaps_Back_800x600.jpg", "Bitmaps_Scorepage_800x600.bmp",
                                     "Bitmaps_line_horz.bmp",    "Bitmaps_line_vert.bmp",
                                     "Bitmaps_mouse.bmp",        "fntFonts_fntHandParker.bmp",
                                     "fntFonts_fntDigit.bmp",    "fntFonts_fntDeluxe.bmp",
                                     "fntFonts_fntHandParkerWide.bmp", "fntFonts_fntDigitWide.bmp",
                                     "fntFonts_fntDeluxeWide.bmp"};
  for (const char* sound : kSounds) wanted.push_back(std::string("Sounds_") + sound);
  for (const DeckCase& deck : kDecks) {
    for (const std::string& card : CardFiles()) wanted.push_back(std::string(deck.folder) + "_" + card);
    wanted.push_back(std::string(deck.folder) + "_S_cardback.bmp");
    wanted.push_back(std::string(deck.folder) + "_FrameBlue.bmp");
    wanted.push_back(std::string(deck.folder) + "_FrameFocus.bmp");
    wanted.push_back(std::string(deck.folder) + "_FramePlayed.bmp");
  }
  wanted.push_back("Bitmaps_hint_mark.bmp");
  wanted.push_back("Bitmaps_turn_mark.bmp");
  for (const std::string& name : wanted) EXPECT_FALSE(File(name).empty()) << "missing " << name;
}

TEST_F(PackTest, DeckPicturesHaveTheDeckSizeAndHardTransparentCorners) {
  for (const DeckCase& deck : kDecks) {
    std::vector<std::string> files = CardFiles();
    files.push_back("S_cardback.bmp");
    files.push_back("FrameBlue.bmp");
    for (const std::string& file : files) {
      const std::string name = std::string(deck.folder) + "_" + file;
      const Bmp bmp = ParseBmp(File(name));
      ASSERT_EQ(bmp.problem, "") << name;
      EXPECT_EQ(bmp.width, deck.width) << name;
      EXPECT_EQ(bmp.height, deck.height) << name;
      EXPECT_EQ(PixelsKeyedByAccident(bmp), 0) << name;
      // Rounded corners: the very corner pixels are transparent, the middle of each edge is not.
      EXPECT_EQ(bmp.at(0, 0), kMagenta) << name;
      EXPECT_EQ(bmp.at(bmp.width - 1, bmp.height - 1), kMagenta) << name;
      EXPECT_NE(bmp.at(bmp.width / 2, 0), kMagenta) << name;
      EXPECT_NE(bmp.at(0, bmp.height / 2), kMagenta) << name;
    }
  }
}

TEST_F(PackTest, CardFacesAndBacksAreSolidInside) {
  for (const DeckCase& deck : kDecks) {
    std::vector<std::string> files = CardFiles();
    files.push_back("S_cardback.bmp");
    for (const std::string& file : files) {
      const std::string name = std::string(deck.folder) + "_" + file;
      const Bmp bmp = ParseBmp(File(name));
      ASSERT_EQ(bmp.problem, "") << name;
      int holes = 0;
      for (int y = 6; y < bmp.height - 6; ++y) {
        for (int x = 6; x < bmp.width - 6; ++x) holes += bmp.at(x, y) == kMagenta;
      }
      EXPECT_EQ(holes, 0) << name;
    }
  }
}

// The focus ring and the played card's outline lie round the card, a margin outside it on every side:
// transparent over the card and at the picture's corners, drawn on the edges' middles.
TEST_F(PackTest, AidRingsSurroundTheCardAndLeaveItClear) {
  for (const DeckCase& deck : kDecks) {
    for (const auto& [file, margin] :
         {std::pair<const char*, int>{"_FrameFocus.bmp", 6}, {"_FramePlayed.bmp", 2}}) {
      const std::string name = std::string(deck.folder) + file;
      const Bmp bmp = ParseBmp(File(name));
      ASSERT_EQ(bmp.problem, "") << name;
      EXPECT_EQ(bmp.width, deck.width + 2 * margin) << name;
      EXPECT_EQ(bmp.height, deck.height + 2 * margin) << name;
      EXPECT_EQ(PixelsKeyedByAccident(bmp), 0) << name;
      EXPECT_EQ(bmp.at(0, 0), kMagenta) << name;
      EXPECT_NE(bmp.at(bmp.width / 2, 0), kMagenta) << name;
      EXPECT_NE(bmp.at(0, bmp.height / 2), kMagenta) << name;
      // Inside the card, but for its rounded corners.
      int inside = 0;
      for (int y = margin; y < margin + deck.height; ++y) {
        for (int x = margin; x < margin + deck.width; ++x) {
          const bool corner = (y < margin + 6 || y >= margin + deck.height - 6) &&
                              (x < margin + 6 || x >= margin + deck.width - 6);
          if (!corner) inside += bmp.at(x, y) != kMagenta;
        }
      }
      EXPECT_EQ(inside, 0) << name << " covers the card";
    }
  }
  for (const char* mark : {"Bitmaps_hint_mark.bmp", "Bitmaps_turn_mark.bmp"}) {
    const Bmp bmp = ParseBmp(File(mark));
    ASSERT_EQ(bmp.problem, "") << mark;
    EXPECT_LE(bmp.width, 24) << mark;
    EXPECT_EQ(bmp.at(0, 0), kMagenta) << mark << ": round, keyed in the corners";
    EXPECT_NE(bmp.at(bmp.width / 2, bmp.height / 2), kMagenta) << mark;
  }
}

TEST_F(PackTest, SelectionFrameIsTransparentInside) {
  for (const DeckCase& deck : kDecks) {
    const Bmp bmp = ParseBmp(File(std::string(deck.folder) + "_FrameBlue.bmp"));
    ASSERT_EQ(bmp.problem, "");
    EXPECT_EQ(bmp.at(bmp.width / 2, bmp.height / 2), kMagenta);
    EXPECT_EQ(bmp.at(10, 10), kMagenta);
    EXPECT_NE(bmp.at(bmp.width / 2, 1), kMagenta);
    EXPECT_NE(bmp.at(1, bmp.height / 2), kMagenta);
  }
}

// Dimensions from the first start-of-frame marker of a JPEG.
bool JpegSize(const Bytes& b, int& w, int& h) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 9 < b.size()) {
    if (b[at] != 0xFF) return false;
    const std::uint8_t marker = b[at + 1];
    const std::size_t len = (b[at + 2] << 8) | b[at + 3];
    if (marker >= 0xC0 && marker <= 0xC3) {
      h = (b[at + 5] << 8) | b[at + 6];
      w = (b[at + 7] << 8) | b[at + 8];
      return true;
    }
    at += 2 + len;
  }
  return false;
}

TEST_F(PackTest, TableBackgroundIsAn800By600Jpeg) {
  int w = 0, h = 0;
  ASSERT_TRUE(JpegSize(File("Bitmaps_Back_800x600.jpg"), w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

TEST_F(PackTest, ScoreSheetAndRulesFitTheScorePage) {
  // The sheet is drawn at (156, 4); the writing spans x 213..502 and y 94..496.
  const Bmp sheet = ParseBmp(File("Bitmaps_Scorepage_800x600.bmp"));
  ASSERT_EQ(sheet.problem, "");
  EXPECT_EQ(PixelsKeyedByAccident(sheet), 0);
  ASSERT_GE(156 + sheet.width, 502);
  ASSERT_GE(4 + sheet.height, 496);
  ASSERT_LE(156 + sheet.width, 800);
  ASSERT_LE(4 + sheet.height, 600);
  for (int y = 94 - 4; y < 496; y += 3) {
    for (int x = 213 - 156; x < 502 - 156; x += 3) ASSERT_NE(sheet.at(x, y), kMagenta) << x << "," << y;
  }
  struct RuleCase {
    const char* name;
    bool horizontal;
  };
  for (const RuleCase& rule :
       {RuleCase{"Bitmaps_line_horz.bmp", true}, RuleCase{"Bitmaps_line_vert.bmp", false}}) {
    const Bmp bmp = ParseBmp(File(rule.name));
    ASSERT_EQ(bmp.problem, "") << rule.name;
    EXPECT_EQ(PixelsKeyedByAccident(bmp), 0) << rule.name;
    EXPECT_GT(rule.horizontal ? bmp.width : bmp.height, 200) << rule.name;
    EXPECT_LE(rule.horizontal ? bmp.height : bmp.width, 12) << rule.name;
    // Drawn on the sheet: horizontal at x 223, vertical at y 64; both must stay on the paper.
    if (rule.horizontal) {
      EXPECT_LE(223 + bmp.width, 156 + sheet.width) << rule.name;
    } else {
      EXPECT_LE(64 + bmp.height, 4 + sheet.height) << rule.name;
    }
  }
}

TEST_F(PackTest, PointerTipIsOnTheHotSpot) {
  const Bmp bmp = ParseBmp(File("Bitmaps_mouse.bmp"));
  ASSERT_EQ(bmp.problem, "");
  ASSERT_EQ(bmp.width, 32);
  ASSERT_EQ(bmp.height, 32);
  EXPECT_EQ(PixelsKeyedByAccident(bmp), 0);
  EXPECT_NE(bmp.at(16, 16), kMagenta) << "nothing drawn at the hot spot";
  EXPECT_EQ(bmp.at(15, 15), kMagenta) << "the pointer should start at the hot spot";
  EXPECT_EQ(bmp.at(0, 0), kMagenta);
  EXPECT_EQ(bmp.at(31, 0), kMagenta);
}

// Both packs: 20 cells a row of 19 x 27 pixels (38 x 54 at twice the size), every printable character.
TEST_F(PackTest, FontSheetsHoldEveryPrintableCharacterWithinTheAdvance) {
  for (const auto& [pack, s] : {std::pair<const Pack*, int>{pack_, 1}, {large_, 2}}) {
    for (const char* name :
         {"fntFonts_fntHandParker.bmp", "fntFonts_fntDigit.bmp", "fntFonts_fntDeluxe.bmp"}) {
      SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(s));
      const Bmp bmp = ParseBmp(FileOf(*pack, name));
      ASSERT_EQ(bmp.problem, "");
      ASSERT_EQ(bmp.width, 380 * s);
      ASSERT_EQ(bmp.height, 135 * s);
      EXPECT_EQ(PixelsKeyedByAccident(bmp), 0);
      for (int code = 32; code < 132; ++code) {
        const int n = code - 32, cx = (n % 20) * 19 * s, cy = (n / 20) * 27 * s;
        int ink = 0, spill = 0;
        for (int y = 0; y < 27 * s; ++y) {
          for (int x = 0; x < 19 * s; ++x) {
            const bool opaque = bmp.at(cx + x, cy + y) != kMagenta;
            (x < 17 * s ? ink : spill) += opaque;
          }
        }
        // The last two columns (four at twice the size) are covered by the next character: kept empty.
        EXPECT_EQ(spill, 0) << "code " << code;
        if (code == 32 || code > 126) {
          EXPECT_EQ(ink, 0) << "code " << code;
        } else {
          EXPECT_GT(ink, 3 * s * s) << "code " << code << " is blank";
        }
      }
    }
  }
}

// Both packs: the wider sheets, 20 x 10 cells of the ASCII sheets' size; the placeholder in cell 0 and
// every character of the glyph set after it inked within the advance, the blank spaces excepted; the
// cells after the last character empty.
TEST_F(PackTest, WideFontSheetsHoldThePlaceholderAndEveryCharacterOfTheSet) {
  const auto blank = [](char32_t code) { return code == 0xA0 || code == 0x2009 || code == 0x202F; };
  for (const auto& [pack, s] : {std::pair<const Pack*, int>{pack_, 1}, {large_, 2}}) {
    for (const char* name :
         {"fntFonts_fntHandParkerWide.bmp", "fntFonts_fntDigitWide.bmp", "fntFonts_fntDeluxeWide.bmp"}) {
      SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(s));
      const Bmp bmp = ParseBmp(FileOf(*pack, name));
      ASSERT_EQ(bmp.problem, "");
      ASSERT_EQ(bmp.width, 380 * s);
      ASSERT_EQ(bmp.height, 270 * s);
      EXPECT_EQ(PixelsKeyedByAccident(bmp), 0);
      for (int n = 0; n < quindora::kWideSheetColumns * quindora::kWideSheetRows; ++n) {
        const int cx = (n % 20) * 19 * s, cy = (n / 20) * 27 * s;
        int ink = 0, spill = 0;
        for (int y = 0; y < 27 * s; ++y) {
          for (int x = 0; x < 19 * s; ++x) (x < 17 * s ? ink : spill) += bmp.at(cx + x, cy + y) != kMagenta;
        }
        const char32_t code = quindora::WideCellCode(n);
        EXPECT_EQ(spill, 0) << "cell " << n;
        if (n > quindora::WideGlyphCount() || blank(code)) {
          EXPECT_EQ(ink, 0) << "cell " << n;
        } else {
          EXPECT_GT(ink, 3 * s * s) << "cell " << n << " (U+" << std::hex << static_cast<int>(code) << ") is blank";
        }
      }
    }
  }
}

// The ink rows of one cell of a sheet: the first and one past the last row with ink, and the leftmost and
// one past the rightmost column.
struct InkBox {
  int top = 27, bottom = 0, left = 19, right = 0;
};
InkBox InkOf(const Bmp& bmp, int cell) {
  InkBox box;
  const int cx = (cell % 20) * 19, cy = (cell / 20) * 27;
  for (int y = 0; y < 27; ++y) {
    for (int x = 0; x < 19; ++x) {
      if (bmp.at(cx + x, cy + y) == kMagenta) continue;
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
    }
  }
  return box;
}

// The accented letters keep the plain letter's baseline and width, so a word in French or Greek reads
// as one line with the English ones: the ink of "é" ends where that of "e" does and is as wide, within
// a pixel; its accent only adds rows above.
TEST_F(PackTest, AccentedLettersSitOnThePlainLettersBaseline) {
  const std::pair<char, char32_t> pairs[] = {{'e', 0xE9}, {'a', 0xE0}, {'n', 0xF1}, {'o', 0xF6}, {'u', 0xFA},
                                             {'y', 0xFD}};
  for (const char* face : {"fntFonts_fntHandParker", "fntFonts_fntDeluxe"}) {
    const Bmp ascii = ParseBmp(File(std::string(face) + ".bmp"));
    const Bmp wide = ParseBmp(File(std::string(face) + "Wide.bmp"));
    ASSERT_EQ(ascii.problem, "");
    ASSERT_EQ(wide.problem, "");
    for (const auto& [plain, accented] : pairs) {
      SCOPED_TRACE(std::string(face) + " " + plain);
      const InkBox a = InkOf(ascii, plain - 32), b = InkOf(wide, *quindora::WideCell(accented));
      EXPECT_NEAR(b.bottom, a.bottom, 1);
      EXPECT_NEAR(b.right - b.left, a.right - a.left, 1);
      EXPECT_LT(b.top, a.top);
    }
  }
}

struct WavInfo {
  std::string problem;
  int channels = 0, rate = 0, bits = 0, format = 0;
  double seconds = 0;
  int peak = 0;
};

WavInfo ParseWav(const Bytes& b) {
  WavInfo w;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    w.problem = "not a RIFF WAVE";
    return w;
  }
  std::size_t at = 12;
  bool have_fmt = false;
  while (at + 8 <= b.size()) {
    const std::string id(b.begin() + at, b.begin() + at + 4);
    const std::uint32_t len = Le32(b, at + 4);
    if (at + 8 + len > b.size()) break;
    if (id == "fmt ") {
      w.format = Le16(b, at + 8);
      w.channels = Le16(b, at + 10);
      w.rate = static_cast<int>(Le32(b, at + 12));
      w.bits = Le16(b, at + 22);
      have_fmt = true;
    } else if (id == "data" && have_fmt && w.channels > 0 && w.bits == 16) {
      w.seconds = static_cast<double>(len) / (w.channels * 2) / w.rate;
      for (std::size_t i = 0; i + 1 < len; i += 2) {
        const int s = static_cast<std::int16_t>(Le16(b, at + 8 + i));
        w.peak = std::max(w.peak, std::abs(s));
      }
      return w;
    }
    at += 8 + len + (len & 1);
  }
  w.problem = "no fmt or data chunk";
  return w;
}

TEST_F(PackTest, SoundsAreStereo16BitAt22050HzWithSensibleLengthsAndLevels) {
  struct SoundCase {
    const char* name;
    double min_s, max_s;
  };
  const SoundCase cases[] = {{"CARD_FLIP.WAV", 0.08, 0.35},  {"CARD_FLIP2.WAV", 0.08, 0.35},
                             {"CARD_FLIP3.WAV", 0.08, 0.35}, {"SIGN1.WAV", 0.2, 1.2},
                             {"SIGN2.WAV", 0.2, 1.2},        {"SIGN3.WAV", 0.2, 1.2},
                             {"SHUFFLE.WAV", 0.7, 1.6},      {"INTRO.WAV", 1.0, 4.0},
                             {"WIN_GAME.WAV", 0.8, 3.5},     {"LOSE_GAME.WAV", 0.8, 3.5}};
  for (const SoundCase& c : cases) {
    const WavInfo w = ParseWav(File(std::string("Sounds_") + c.name));
    ASSERT_EQ(w.problem, "") << c.name;
    EXPECT_EQ(w.format, 1) << c.name;
    EXPECT_EQ(w.channels, 2) << c.name;
    EXPECT_EQ(w.rate, 22050) << c.name;
    EXPECT_EQ(w.bits, 16) << c.name;
    EXPECT_GE(w.seconds, c.min_s) << c.name;
    EXPECT_LE(w.seconds, c.max_s) << c.name;
    EXPECT_LT(w.peak, 32000) << c.name << " clips";
    EXPECT_GT(w.peak, 8000) << c.name << " is nearly silent";
  }
}

// FNV-1a, 64 bits: enough to notice any changed byte of an entry.
std::uint64_t Fnv1a64(const Bytes& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The standard pack is the one every existing table and screenshot is checked against: drawing it larger
// must not touch it. The record lists "digest name" per entry in directory order.
TEST_F(PackTest, StandardPackMatchesItsRecordedDigests) {
  ASSERT_EQ(pack().problem, "");
  std::ostringstream now;
  for (const std::string& name : pack().names) {
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Fnv1a64(File(name))));
    now << digest << ' ' << name << '\n';
  }
  std::ifstream recorded_file(STANDARD_DIGESTS);
  ASSERT_TRUE(recorded_file) << "no record " << STANDARD_DIGESTS;
  const std::string recorded(std::istreambuf_iterator<char>(recorded_file), {});
  if (recorded != now.str()) {
    std::ofstream(STANDARD_DIGESTS_NOW) << now.str();
    // A change of the standard art that was meant (or fonts and cairo of another release drawing a
    // little differently) is recorded by copying the new listing over the record.
    ADD_FAILURE() << "the standard pack's entries changed; compare " << STANDARD_DIGESTS_NOW << " with "
                  << STANDARD_DIGESTS;
  }
}

// Every picture and font sheet of the standard pack, under the same name and in the same order, in the
// same format at exactly twice the width and height; no sounds (the standard pack keeps them).
TEST_F(PackTest, LargePackHoldsEveryPictureAtTwiceTheSize) {
  ASSERT_EQ(large().problem, "");
  std::vector<std::string> expected;
  for (const std::string& name : pack().names) {
    if (name.rfind("Sounds_", 0) != 0) expected.push_back(name);
  }
  ASSERT_EQ(large().names, expected);
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    if (!IsPictureName(name)) {
      EXPECT_EQ(FileOf(large(), name), File(name)) << "a marker entry differs";
      continue;
    }
    const Bmp small = DecodePicture(name, File(name)), big = DecodePicture(name, FileOf(large(), name));
    ASSERT_EQ(small.problem, "");
    ASSERT_EQ(big.problem, "");
    EXPECT_EQ(big.width, 2 * small.width);
    EXPECT_EQ(big.height, 2 * small.height);
  }
}

struct Likeness {
  double key_disagreement = 0;  // share of the picture's pixels whose transparency the two disagree on
  double mean_difference = 0;   // per channel, over pixels opaque in both
  double worst_tile = 0;        // the same in the worst 8 x 8 tile, so a local fault is not averaged away
};

// The larger picture box-filtered down by 2 against the standard one. A standard pixel is transparent
// where at least two of its four larger pixels are; disagreement counts only clear cases (three or four
// of the other kind), as an edge may fairly fall either way.
Likeness CompareHalved(const Bmp& small, const Bmp& big) {
  constexpr int kTile = 8;
  const int tiles_x = (small.width + kTile - 1) / kTile;
  std::vector<double> tile_difference(static_cast<std::size_t>(tiles_x) *
                                      ((small.height + kTile - 1) / kTile));
  std::vector<int> tile_channels(tile_difference.size());
  long disagree = 0, channels = 0;
  double difference = 0;
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      int keyed = 0, r = 0, g = 0, b = 0;
      for (int d = 0; d < 4; ++d) {
        const std::uint32_t c = big.at(2 * x + d % 2, 2 * y + d / 2);
        keyed += c == kMagenta;
        r += c >> 16;
        g += (c >> 8) & 255;
        b += c & 255;
      }
      const std::uint32_t c = small.at(x, y);
      const bool small_keyed = c == kMagenta;
      if (small_keyed ? keyed <= 1 : keyed >= 3) ++disagree;
      if (!small_keyed && keyed == 0) {
        const double d = std::abs(r / 4.0 - (c >> 16)) + std::abs(g / 4.0 - ((c >> 8) & 255)) +
                         std::abs(b / 4.0 - (c & 255));
        difference += d;
        channels += 3;
        const std::size_t tile = static_cast<std::size_t>(y / kTile) * tiles_x + x / kTile;
        tile_difference[tile] += d;
        tile_channels[tile] += 3;
      }
    }
  }
  const double area = static_cast<double>(small.width) * small.height;
  double worst = 0;
  for (std::size_t t = 0; t < tile_difference.size(); ++t) {
    // Tiles with only a few opaque pixels (a glyph's edge) say little.
    if (tile_channels[t] >= 3 * kTile * kTile / 4)
      worst = std::max(worst, tile_difference[t] / tile_channels[t]);
  }
  return {disagree / area, channels ? difference / channels : 0.0, worst};
}

// How closely a halved larger picture must match. Text is hinted to each picture's own pixel grid, so
// letters and the pips placed under them (card indices, the score sheet's heading, the font sheets) may
// sit half a standard pixel apart: their worst tile is left out (the clock's digits are drawn as shapes,
// not text, and held to the tighter limits). Measured today: within 2.4 levels on the whole, 5 in the
// worst tile of a picture without text, and no clear transparency disagreement; the two lettered font
// sheets, all thin strokes matted at their edges, 15 levels and 2 % of the sheet.
struct LikenessLimit {
  double key_disagreement, mean_difference, worst_tile;
};

LikenessLimit LimitFor(const std::string& name) {
  constexpr double kAny = 255;
  if (name == "fntFonts_fntHandParker.bmp" || name == "fntFonts_fntDeluxe.bmp" ||
      name == "fntFonts_fntHandParkerWide.bmp" || name == "fntFonts_fntDeluxeWide.bmp") {
    return {0.03, 20, kAny};
  }
  const std::string file = name.substr(name.find('_') + 1);
  const bool card_face = file.size() == 6 && file.ends_with(".BMP");  // "KH.BMP"
  if (card_face || file == "Scorepage_800x600.bmp") return {0.002, 4, kAny};
  return {0.002, 3, 8};
}

// Same art, finer detail: halved, the larger picture is the standard one but for a little edge detail.
TEST_F(PackTest, LargePicturesAreTheStandardArtHalvedDown) {
  for (const std::string& name : pack().names) {
    if (!IsPictureName(name)) continue;
    SCOPED_TRACE(name);
    const Bmp small = DecodePicture(name, File(name)), big = DecodePicture(name, FileOf(large(), name));
    ASSERT_EQ(small.problem, "");
    ASSERT_EQ(big.problem, "");
    ASSERT_EQ(big.width, 2 * small.width);
    ASSERT_EQ(big.height, 2 * small.height);
    const Likeness l = CompareHalved(small, big);
    const LikenessLimit limit = LimitFor(name);
    EXPECT_LE(l.key_disagreement, limit.key_disagreement);
    EXPECT_LE(l.mean_difference, limit.mean_difference);
    EXPECT_LE(l.worst_tile, limit.worst_tile);
  }
}

// How far an opaque pixel next to a transparent one leans towards magenta: red and blue both above green,
// as a colour blended with the key would be. 0 for greys, greens, and colours short of red or blue.
int LeanTowardsKey(std::uint32_t c) {
  const int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
  return std::max(0, std::min(r, b) - g);
}

int MostMagentaEdge(const Bmp& bmp) {
  int most = 0;
  for (int y = 0; y < bmp.height; ++y) {
    for (int x = 0; x < bmp.width; ++x) {
      if (bmp.at(x, y) == kMagenta) continue;
      const bool edge =
          (x > 0 && bmp.at(x - 1, y) == kMagenta) || (x + 1 < bmp.width && bmp.at(x + 1, y) == kMagenta) ||
          (y > 0 && bmp.at(x, y - 1) == kMagenta) || (y + 1 < bmp.height && bmp.at(x, y + 1) == kMagenta);
      if (edge) most = std::max(most, LeanTowardsKey(bmp.at(x, y)));
    }
  }
  return most;
}

// No pink fringe at either size: every pixel is the exact key or an art colour that stays visible in
// RGB565, and the art pixels along a transparent edge are the art's own colours, not blends with magenta.
// The pack's edges lean at most 2 levels that way today; a pixel half blended with the key leans 100 or
// more.
TEST_F(PackTest, KeyedEdgesAreHardInBothPacks) {
  for (const auto& [pack, s] : {std::pair<const Pack*, int>{pack_, 1}, {large_, 2}}) {
    for (const std::string& name : pack->names) {
      if (!IsBmpName(name)) continue;
      SCOPED_TRACE(name + " at scale " + std::to_string(s));
      const Bmp bmp = ParseBmp(FileOf(*pack, name));
      ASSERT_EQ(bmp.problem, "");
      EXPECT_EQ(PixelsKeyedByAccident(bmp), 0);
      EXPECT_LT(MostMagentaEdge(bmp), 40);
    }
  }
}

// Runs the builder with `args`; returns its exit status.
int RunBuilder(const std::string& args) {
  const std::string command = std::string("\"") + PACKBUILDER_EXE + "\" " + args + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(PackBuilderCommandLine, RefusesBadArgumentsWithStatus2) {
  EXPECT_EQ(RunBuilder(""), 2);
  EXPECT_EQ(RunBuilder("--bogus"), 2);
  EXPECT_EQ(RunBuilder("--out"), 2);
  EXPECT_EQ(RunBuilder("--help"), 0);
  // The scale is a whole number from 1 to 4, nothing else.
  for (const char* scale : {"0", "5", "-2", "2.5", "2x", "\" 2\""}) {
    EXPECT_EQ(RunBuilder(std::string("--out never-written.pak --scale ") + scale), 2) << scale;
  }
  EXPECT_EQ(RunBuilder("--out never-written.pak --scale"), 2);
  EXPECT_FALSE(std::filesystem::exists("never-written.pak"));
}

TEST(PackBuilderCommandLine, UnwritableTargetFailsAndLeavesNothing) {
  const std::filesystem::path dir = std::filesystem::path(PACK_RUN1).parent_path() / "no-such-folder";
  std::filesystem::remove_all(dir);
  EXPECT_NE(RunBuilder("--out \"" + (dir / "res078.pak").string() + "\""), 0);
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
