// make-gtc LIST OUTPUT: writes the glyph table gtc.dat (5120 bytes) for the characters of LIST.
// See glyph_list.h for the list's form.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "glyph_list.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-gtc LIST OUTPUT\n"
                 "  LIST: UTF-8 text; each GB2312 character takes the next glyph slot, in order\n"
                 "        (white space is skipped, lines starting with # are comments)\n"
                 "  OUTPUT: the glyph table to write, 5120 bytes\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make-gtc: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const player::GlyphListResult table = player::GlyphTableFromList(list);
  if (!table.ok()) {
    std::cerr << "make-gtc: " << argv[1] << ": " << table.error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(table.glyphs.data()), table.glyphs.size());
  out.close();
  if (!out) {
    std::cerr << "make-gtc: cannot write " << argv[2] << "\n";
    std::remove(argv[2]);
    return 1;
  }
  for (const std::string& warning : table.warnings) {
    std::cerr << "make-gtc: " << argv[1] << ": warning: " << warning << "\n";
  }
  std::cout << argv[2] << ": " << table.slotsFilled << " of " << player::GlyphSlots
            << " glyph slots filled";
  if (!table.warnings.empty()) {
    std::cout << ", " << table.warnings.size() << " with a character that Player cannot read back";
  }
  std::cout << "\n";
  return 0;
}
