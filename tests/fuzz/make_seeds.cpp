// Writes the fuzzer's seeds (committed under tests/fuzz/seeds; run again after a format change): small
// packs, BMP and WAV headers, good and broken, one file each, behind the byte that chooses the target.
// The JPEG seeds are real pictures, written by ImageMagick (see tests/fuzz/seeds/README).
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
  // The first byte chooses the target: 0 pack, 1 BMP header, 2 WAV header, 3 JPEG.
  const std::string pack(1, '\0'), bmp(1, '\1'), wav(1, '\2');
  std::string bmpInfo = "BM";
  Put32(bmpInfo, 54 + 16);  // file size
  Put32(bmpInfo, 0);
  Put32(bmpInfo, 54);  // pixels start
  Put32(bmpInfo, 40);  // info header
  Put32(bmpInfo, 2);   // width
  Put32(bmpInfo, static_cast<std::uint32_t>(-2));  // top-down rows
  bmpInfo += std::string("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  Put32(bmpInfo, 0);                                 // no compression
  bmpInfo += std::string(20, '\0') + std::string(16, '\x7F');
  std::string bmpCore = "BM";
  Put32(bmpCore, 26 + 12);
  Put32(bmpCore, 0);
  Put32(bmpCore, 26);
  Put32(bmpCore, 12);
  bmpCore += std::string("\x02\x00\x02\x00\x01\x00\x18\x00", 8) + std::string(12, '\x10');
  std::string wave = "RIFF";
  Put32(wave, 36 + 8);
  wave += "WAVEfmt ";
  Put32(wave, 16);
  wave += std::string("\x01\x00\x02\x00", 4);  // PCM, stereo
  Put32(wave, 22050);
  Put32(wave, 22050 * 4);
  wave += std::string("\x04\x00\x10\x00", 4);  // 4-byte frames of 16 bits
  wave += "data";
  Put32(wave, 8);
  wave += std::string(8, '\0');
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"pack-good", pack + goodPack},
      {"pack-empty-directory", pack + Pack({})},
      {"pack-one-entry", pack + Pack({{"Sounds_CARD_FLIP.WAV", "x"}})},
      {"pack-unknown-prefix", pack + Pack({{"Sounds_CARD_FLIP.WAV", "x"}, {"Music_a.ogg", "y"}})},
      {"pack-duplicates", pack + Pack({{"Sounds_CARD_FLIP.WAV", "a"}, {"Sounds_CARD_FLIP.WAV", "b"}})},
      {"pack-parent-name", pack + Pack({{"Sounds_CARD_FLIP.WAV", "a"}, {"Grafop_../x", "b"}})},
      {"pack-truncated", pack + goodPack.substr(0, goodPack.size() - 20)},
      {"pack-lower-case-magic", pack + "pack" + goodPack.substr(4)},
      {"bmp-info-header", bmp + bmpInfo},
      {"bmp-core-header", bmp + bmpCore},
      {"wav-pcm", wav + wave},
      {"wav-chunk-too-long", wav + wave.substr(0, wave.size() - 4)},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  return 0;
}
