// Headers of BMP and WAV files built byte by byte: the size a BMP claims, and the WAVs whose chunks claim
// more than the file holds or more than a sound may take.
#include "platform/file_headers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture_helpers.h"

namespace quindora {
namespace {

using modVBDX::testing::Bmp24;
using ::testing::HasSubstr;

// Copies each char of the string into one byte, so embedded zero bytes such as those Put writes
// are kept, since std::string carries its own length.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Appends the low `size` bytes of value, least significant first, dropping any higher bits: Put(s,
// 26, 4) appends 26, 0, 0, 0.
void Put(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The old 12-byte core header: 16-bit width and height.
std::string BmpCoreHeader(std::int16_t width, std::int16_t height) {
  std::string bmp = "BM";
  // 26 is both the file size and, two lines down, the pixel offset: 14 bytes of file header plus
  // 12 of core header, so no pixel bytes follow.
  Put(bmp, 26, 4);
  Put(bmp, 0, 4);
  Put(bmp, 26, 4);
  // The header length 12, where Bmp24 writes 40 for its info header.
  Put(bmp, 12, 4);
  // The cast keeps a negative value's two's-complement bits, so -32 is written as 0xFFE0.
  Put(bmp, static_cast<std::uint16_t>(width), 2);
  Put(bmp, static_cast<std::uint16_t>(height), 2);
  Put(bmp, 1, 2);
  Put(bmp, 8, 2);
  return bmp;
}

// Width and height are the values the reader must report: height as a positive size, with its sign
// carried by topDown.
struct BmpCase {
  const char* what;
  std::string bytes;
  std::int64_t width;
  std::int64_t height;
  bool topDown;
};

class BmpHeaderTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpHeaderTest, GivesTheClaimedSize) {
  const std::optional<BmpHeader> header = ReadBmpHeader(Bytes(GetParam().bytes));
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, GetParam().width);
  EXPECT_EQ(header->height, GetParam().height);
  EXPECT_EQ(header->topDown, GetParam().topDown);
}

// The pointer_bomb header claims 40000 x 13000 with no pixels after it, and its claimed size is
// still expected back. INT32_MIN has no positive int32, so its height is expected as 2147483648 in
// the int64 fields.
INSTANTIATE_TEST_SUITE_P(Headers, BmpHeaderTest,
                         ::testing::Values(BmpCase{"bottom_up", Bmp24(91, 151), 91, 151, false},
                                           BmpCase{"top_down", Bmp24(8, -6), 8, 6, true},
                                           BmpCase{"pointer_bomb", Bmp24(40000, 13000), 40000, 13000, false},
                                           BmpCase{"most_negative_height", Bmp24(1, INT32_MIN), 1,
                                                   2147483648LL, true},
                                           BmpCase{"core_header", BmpCoreHeader(32, -32), 32, 32, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BmpHeader, NothingWhenTheBytesAreNoBmpOrEndInsideTheHeaders) {
  EXPECT_FALSE(ReadBmpHeader(Bytes("")));
  EXPECT_FALSE(ReadBmpHeader(Bytes("\xFF\xD8\xFF\xE0 a jpeg")));
  // Bmp24 headers end at byte 54 (14 + 40), so 40 bytes stop inside the info header.
  EXPECT_FALSE(ReadBmpHeader(Bytes(Bmp24(4, 4).substr(0, 40)))) << "cut inside the info header";
  // 20 bytes stop short of the 26 the core headers take.
  EXPECT_FALSE(ReadBmpHeader(Bytes(BmpCoreHeader(4, 4).substr(0, 20)))) << "cut inside the core header";
  std::string odd = Bmp24(4, 4);
  // Offset 14 holds the low byte of the header length that Bmp24 writes as 40.
  odd[14] = 20;  // an info header length no BMP has
  EXPECT_FALSE(ReadBmpHeader(Bytes(odd)));
}

// A RIFF WAVE file with the given chunks; each chunk is (id, declared length, bytes actually there).
struct Chunk {
  std::string id;
  std::uint32_t length;
  std::string data;
};

// The RIFF size is counted from the body actually written, so only the chunk lengths can lie, and
// no pad byte is added after odd lengths.
std::string Wave(const std::vector<Chunk>& chunks) {
  std::string body = "WAVE";
  for (const Chunk& chunk : chunks) {
    body += chunk.id;
    Put(body, chunk.length, 4);
    body += chunk.data;
  }
  std::string wav = "RIFF";
  Put(wav, static_cast<std::uint32_t>(body.size()), 4);
  return wav + body;
}

// Builds the 16-byte format body (2+2+4+4+2+2), with the byte rate taken as rate * blockAlign.
std::string Format(std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t blockAlign,
                   std::uint32_t bits) {
  std::string fmt;
  Put(fmt, tag, 2);
  Put(fmt, channels, 2);
  Put(fmt, rate, 4);
  Put(fmt, rate * blockAlign, 4);
  Put(fmt, blockAlign, 2);
  Put(fmt, bits, 2);
  return fmt;
}

// Byte rate 22050 * 4 = 88200.
const std::string kGameFormat = Format(1, 2, 22050, 4, 16);

struct WaveCase {
  const char* what;
  std::string bytes;
  const char* problem;  // nullptr: fit for the mixer
};

class WaveProblemTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveProblemTest, TellsWhetherTheMixerMayHaveIt) {
  const std::optional<std::string> problem = WaveProblem(Bytes(GetParam().bytes));
  if (GetParam().problem == nullptr) {
    // The message is streamed only when the check fails, which is when problem holds a value, so
    // the dereference never reads an empty optional.
    EXPECT_FALSE(problem.has_value()) << *problem;
  } else {
    // ASSERT ends the test here, so the next line never dereferences an empty optional.
    ASSERT_TRUE(problem.has_value());
    EXPECT_THAT(*problem, HasSubstr(GetParam().problem));
  }
}

// odd_chunk_padded declares 3 bytes and supplies 4, so the next chunk starts on an even offset.
// LIST's length 0xFFFFFFF0 reaches far past the file. one_hertz_bomb holds 200 one-byte frames at
// 1 Hz, which last 200 seconds.
INSTANTIATE_TEST_SUITE_P(
    Waves, WaveProblemTest,
    ::testing::Values(
        WaveCase{"game_effect", Wave({{"fmt ", 16, kGameFormat}, {"data", 8, std::string(8, '\0')}}),
                 nullptr},
        WaveCase{"odd_chunk_padded",
                 Wave({{"fmt ", 16, kGameFormat}, {"LIST", 3, std::string(4, 'x')}, {"data", 4, "abcd"}}),
                 nullptr},
        WaveCase{"data_claims_more_than_there",
                 Wave({{"fmt ", 16, kGameFormat}, {"data", 2000000000, std::string(8, '\0')}}),
                 "\"data\" chunk claims 2000000000 bytes, but only 8 follow"},
        WaveCase{"chunk_before_data_claims_too_much",
                 Wave({{"fmt ", 16, kGameFormat}, {"LIST", 0xFFFFFFF0u, "x"}, {"data", 0, ""}}),
                 "\"LIST\" chunk claims"},
        WaveCase{"one_hertz_bomb",
                 Wave({{"fmt ", 16, Format(1, 1, 1, 1, 8)}, {"data", 200, std::string(200, 'a')}}),
                 "would take"},
        WaveCase{"rate_zero", Wave({{"fmt ", 16, Format(1, 2, 0, 4, 16)}, {"data", 4, "abcd"}}), "rate of 0"},
        WaveCase{"data_before_format", Wave({{"data", 4, "abcd"}, {"fmt ", 16, kGameFormat}}),
                 "before its format"},
        WaveCase{"no_data", Wave({{"fmt ", 16, kGameFormat}}), "no sound data"},
        WaveCase{"short_format", Wave({{"fmt ", 8, std::string(8, '\1')}, {"data", 4, "abcd"}}), "too short"},
        WaveCase{"not_riff", "RIFX\x04\x00\x00\x00WAVE", "not a WAV"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace quindora
