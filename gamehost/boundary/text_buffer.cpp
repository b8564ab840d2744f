/*
 * Does the less frequent work behind the inline appends: Reserve comes to Grow when the room runs
 * out, PutInt hands over what is not 0 to 99, and Insert and Consume shift text within the buffer.
 */
#include "boundary/text_buffer.h"

#include <algorithm>
#include <cstring>

namespace gamehost {

void TextBuffer::Grow(std::size_t n) {
  // Doubling keeps the copying rare: with 256 bytes, 250 of them used and 300 more wanted, 512 is
  // too small for 550, so it becomes 1024.
  std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 256);
  while (capacity < size_ + n) capacity *= 2;
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

namespace {
// Writes v in decimal to end backwards; returns where the digits start.
inline char* DecimalBackwards(std::uint64_t v, char* end) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, DigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}
}  // namespace

char* PutLongInt(char* at, std::int64_t v) {
  // Counts, times and trigger numbers mostly: a few digits, written without a loop.
  // PutInt wrote those below 100 itself.
  const std::uint64_t u = static_cast<std::uint64_t>(v);
  // A negative v is huge as unsigned, so it passes both short cases by.
  if (u < 1000) {
    at[0] = static_cast<char>('0' + u / 100);
    std::memcpy(at + 1, DigitPairs + 2 * (u % 100), 2);
    return at + 3;
  }
  if (u < 10000) {
    std::memcpy(at, DigitPairs + 2 * (u / 100), 2);
    std::memcpy(at + 2, DigitPairs + 2 * (u % 100), 2);
    return at + 4;
  }
  char digits[MaxIntText];
  char* const end = digits + sizeof digits;
  // Negating as unsigned gives the right magnitude even for the lowest int64, whose positive value
  // does not fit in one.
  char* begin = DecimalBackwards(v < 0 ? 0 - u : u, end);
  if (v < 0) *--begin = '-';
  return PutText(at, begin, static_cast<std::size_t>(end - begin));
}

void TextBuffer::Consume(std::size_t n) {
  std::memmove(data_.get(), data_.get() + n, size_ - n);
  size_ -= n;
}

void TextBuffer::Insert(std::size_t at, std::string_view text) {
  // Growing replaces data_, so it comes before any pointer into it is taken.
  Reserve(text.size());
  std::memmove(data_.get() + at + text.size(), data_.get() + at, size_ - at);
  std::memcpy(data_.get() + at, text.data(), text.size());
  size_ += text.size();
}

}  // namespace gamehost
