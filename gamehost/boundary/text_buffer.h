// Text built piece by piece in a buffer kept from line to line, and the pieces written into it:
// short copies and decimal numbers. Every transcript line is made of these, on every host call,
// so what a call uses is inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace gamehost {

// The first and the last `sizeof(Word)` bytes of n at p, which overlap when n is short of two
// words: together they cover n bytes from sizeof(Word) to 2 * sizeof(Word).
template <class Word>
struct Ends {
  Word head, tail;
  Ends(const char* p, std::size_t n) {
    std::memcpy(&head, p, sizeof(Word));
    std::memcpy(&tail, p + n - sizeof(Word), sizeof(Word));
  }
  void Store(char* p, std::size_t n) const {
    std::memcpy(p, &head, sizeof(Word));
    std::memcpy(p + n - sizeof(Word), &tail, sizeof(Word));
  }
};
struct Bytes16 {
  char bytes[16];
};

// Copies n bytes. The pieces of a transcript line are short: copied inline, in at most two
// overlapping moves of a fixed size, rather than by a call of the C library's memcpy.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    Ends<Bytes16>(from, n).Store(to, n);
  } else if (n >= 8) {
    Ends<std::uint64_t>(from, n).Store(to, n);
  } else if (n >= 4) {
    Ends<std::uint32_t>(from, n).Store(to, n);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Pieces written from at, each returning where the next goes: the caller has claimed the room.
inline char* PutText(char* at, const char* text, std::size_t n) {
  CopyShort(at, text, n);
  return at + n;
}
constexpr std::size_t MaxIntText = 20;  // "-9223372036854775808"
// "00" to "99": two digits at a time.
inline constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
char* PutLongInt(char* at, std::int64_t v);
inline char* PutInt(char* at, std::int64_t v) {
  const std::uint64_t u = static_cast<std::uint64_t>(v);
  if (u < 10) {
    *at = static_cast<char>('0' + u);
    return at + 1;
  }
  if (u < 100) {
    std::memcpy(at, DigitPairs + 2 * u, 2);
    return at + 2;
  }
  return PutLongInt(at, v);
}

// Text built piece by piece in memory that is kept from line to line: appending allocates only
// while the buffer grows to the longest line.
class TextBuffer {
 public:
  void Append(const char* text, std::size_t n) {
    Reserve(n);
    CopyShort(data_.get() + size_, text, n);
    size_ += n;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Append(char c) {
    Reserve(1);
    data_[size_++] = c;
  }
  void AppendInt(std::int64_t v);
  // Room for up to n more bytes, to be written from where it points; Commit(end) then takes on
  // what was written before end. Several short pieces cost one check of the room this way.
  char* Claim(std::size_t n) {
    Reserve(n);
    return data_.get() + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  // Puts text in before position at, moving what follows.
  void Insert(std::size_t at, std::string_view text);
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void Truncate(std::size_t size) { size_ = size; }
  // Drops the first n bytes, moving the rest to the front.
  void Consume(std::size_t n);
  void Reserve(std::size_t n) {
    if (size_ + n > capacity_) Grow(n);
  }

 private:
  void Grow(std::size_t n);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

inline void TextBuffer::AppendInt(std::int64_t v) {
  Commit(PutInt(Claim(MaxIntText), v));
}

}  // namespace gamehost
