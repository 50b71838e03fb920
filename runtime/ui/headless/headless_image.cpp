// The headless back end's picture of a window: without a screen there is nothing to grab, so it
// writes a small image of its own, an 8 by 8 square of middle grey, as a real JPEG or PNG file
// that any reader opens. The JPEG is one baseline block whose coefficients are all zero (after the
// level shift, grey 128 is 0): one Huffman code of one bit for the DC difference 0 and one for the
// end of block. The PNG keeps its pixels in a stored (uncompressed) deflate block.
#include "runtime/ui/headless/headless_image.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace merix::rt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte by byte: g++ 12 takes a range inserted into a small vector for a write past its end
// (-Warray-bounds) in optimised and sanitizer builds.
template <class Range>
void Append(Bytes& out, const Range& bytes) {
  for (auto b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

constexpr int kSide = 8;
constexpr std::uint8_t kGrey = 128;

Bytes Jpeg() {
  Bytes out = {
      0xFF, 0xD8,                                         // start of image
      0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0,  // JFIF header, version 1.01,
      0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,     // aspect 1:1, no thumbnail
      0x00,                                               //
      0xFF, 0xDB, 0x00, 0x43, 0x00,                       // quantisation table 0, all ones
  };
  out.insert(out.end(), 64, 0x01);
  const Bytes rest = {
      0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, kSide, 0x00, kSide,  // baseline frame, 8 bits, 8x8,
      0x01, 0x01, 0x11, 0x00,                                  // one component, tables 0
      0xFF, 0xC4, 0x00, 0x14, 0x00,                            // DC table 0:
      0x01, 0,    0,    0,    0,    0,    0,     0,            //   one code of one bit
      0,    0,    0,    0,    0,    0,    0,     0,    0x00,   //   for category 0
      0xFF, 0xC4, 0x00, 0x14, 0x10,                            // AC table 0:
      0x01, 0,    0,    0,    0,    0,    0,     0,            //   one code of one bit
      0,    0,    0,    0,    0,    0,    0,     0,    0x00,   //   for end of block
      0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00,                // scan of component 1,
      0x00, 0x3F, 0x00,                                        // coefficients 0 to 63
      0x3F,                                                    // "0" DC, "0" EOB, 1-bit padding
      0xFF, 0xD9,                                              // end of image
  };
  Append(out, rest);
  return out;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(Bytes& out, std::string_view type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  Append(out, type);
  Append(out, data);
  Put32(out, Crc32(out.data() + start, out.size() - start));
}

Bytes Png() {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, kSide);
  Put32(header, kSide);
  Append(header, std::array<std::uint8_t, 5>{8, 0, 0, 0, 0});  // grey, deflate, no filter
  Chunk(out, "IHDR", header);
  Bytes raw;  // each row: filter type 0, then its pixels
  for (int y = 0; y < kSide; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), kSide, kGrey);
  }
  std::uint32_t a = 1, b = 0;  // Adler-32 of the raw bytes
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const auto length = static_cast<std::uint16_t>(raw.size());
  const std::uint8_t stored[] = {0x78,
                                 0x01,  // deflate, 32K window, no dictionary
                                 0x01,  // the last block, stored
                                 static_cast<std::uint8_t>(length),
                                 static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(~length),
                                 static_cast<std::uint8_t>(~length >> 8)};
  Bytes zlib;
  zlib.reserve(sizeof stored + raw.size() + 4);
  Append(zlib, stored);
  Append(zlib, raw);
  Put32(zlib, (b << 16) | a);
  Chunk(out, "IDAT", zlib);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace

bool WriteHeadlessImage(const std::string& path, bool png) {
  const Bytes image = png ? Png() : Jpeg();
  std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  file.close();
  if (file) return true;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(path), ec);  // nothing half written stays
  return false;
}

}  // namespace merix::rt
