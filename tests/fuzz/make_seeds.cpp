// Writes the pack fuzzer's starting corpus: a few small packs, good and broken, one file each.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string name;
  std::string data;
};

void Put32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

std::string Pack(const std::vector<Entry>& entries) {
  std::string data, directory;
  for (const Entry& entry : entries) {
    std::string name = entry.name;
    name.resize(56, '\0');
    directory += name;
    Put32(directory, static_cast<std::uint32_t>(12 + data.size()));
    Put32(directory, static_cast<std::uint32_t>(entry.data.size()));
    data += entry.data;
  }
  std::string pack = "PACK";
  Put32(pack, static_cast<std::uint32_t>(12 + data.size()));
  Put32(pack, static_cast<std::uint32_t>(directory.size()));
  return pack + data + directory;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // A JPEG start with a frame header of 8 x 6 pixels, enough for the size check.
  const std::string jpeg(
      "\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x06\x00\x08\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 23);
  const std::vector<Entry> good = {{"dummy", ""},
                                   {"Sounds_CARD_FLIP.WAV", "RIFF"},
                                   {"Bitmaps_Back_800x600.jpg", jpeg},
                                   {"fntFonts_fntDigit.bmp", "BM"},
                                   {"Napoli_S_cardback.bmp", "BM"}};
  const std::string goodPack = Pack(good);
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"good", goodPack},
      {"empty-directory", Pack({})},
      {"one-entry", Pack({{"Sounds_CARD_FLIP.WAV", "x"}})},
      {"unknown-prefix", Pack({{"Sounds_CARD_FLIP.WAV", "x"}, {"Music_a.ogg", "y"}})},
      {"duplicates", Pack({{"Sounds_CARD_FLIP.WAV", "a"}, {"Sounds_CARD_FLIP.WAV", "b"}})},
      {"parent-name", Pack({{"Sounds_CARD_FLIP.WAV", "a"}, {"Grafop_../x", "b"}})},
      {"truncated", goodPack.substr(0, goodPack.size() - 20)},
      {"lower-case-magic", "pack" + goodPack.substr(4)},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  return 0;
}
