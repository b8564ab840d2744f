// Build-time tool: turns the 24-bit background bitmap into the pixels that Player draws, so that
// the program wraps them in place at start-up instead of converting 254,144 pixels first.
// Output: width and height (32-bit, this machine's byte order), then one 32-bit 0xFFRRGGBB per
// pixel, top row first: QImage::Format_RGB32 on the machine that builds and runs Player.
// Usage: background_pixels BMP OUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: background_pixels BMP OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto u8 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at]));
  };
  const auto u16 = [&](std::size_t at) { return u8(at) | u8(at + 1) << 8; };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || u16(28) != 24 || u32(30) != 0) {
    std::fprintf(stderr, "%s: not an uncompressed 24-bit bitmap\n", argv[1]);
    return 1;
  }
  const std::int32_t width = static_cast<std::int32_t>(u32(18));
  const std::int32_t rawHeight = static_cast<std::int32_t>(u32(22));
  const bool topDown = rawHeight < 0;
  const std::int32_t height = topDown ? -rawHeight : rawHeight;
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
  if (width <= 0 || height <= 0 || u32(10) + stride * height > d.size()) {
    std::fprintf(stderr, "%s: damaged bitmap\n", argv[1]);
    return 1;
  }
  std::vector<std::uint32_t> out;
  out.push_back(static_cast<std::uint32_t>(width));
  out.push_back(static_cast<std::uint32_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t row =
        u32(10) + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * 3;
      out.push_back(0xFF000000u | u8(at + 2) << 16 | u8(at + 1) << 8 | u8(at));
    }
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()),
             static_cast<std::streamsize>(out.size() * sizeof(std::uint32_t)));
  if (!file) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
