#include "boundary/transcript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <io.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gamehost {

Transcript::~Transcript() {
  Close();
}

void Transcript::SetMode(Mode mode) {
  mode_ = mode;
  Update();
}

void Transcript::Off() {
  Close();
  SetMode(Mode::Off);
}

void Transcript::ToMemory() {
  Close();
  SetMode(Mode::Memory);
}

#if defined(__linux__)
namespace {
bool EmptyFile(std::FILE* file) {
  struct stat st {};
  const int fd = fileno(file);
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
         lseek(fd, 0, SEEK_CUR) == 0;
}
}  // namespace

void Transcript::ReserveDisk(std::size_t n) {
  if (written_ + n <= reserved_) return;
  // A large piece at a time, beyond the end of the file, which keeps its size.
  const std::uint64_t from = std::max(reserved_, written_), to = written_ + n + (8 << 20);
  if (fallocate(fileno(file_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                static_cast<off_t>(to - from)) == 0)
    reserved_ = to;
  else
    reserve_ = false;  // a file system without it: written as it comes
}

void Transcript::ReturnDisk() {
  if (file_ && reserved_ > written_ && ftruncate(fileno(file_), static_cast<off_t>(written_)) == 0)
    reserved_ = written_;
}
#else
namespace {
bool EmptyFile(std::FILE*) {
  return false;
}
}  // namespace
void Transcript::ReserveDisk(std::size_t) {}
void Transcript::ReturnDisk() {}
#endif

void Transcript::ToFile(std::FILE* file, bool held) {
  Close();
  file_ = file;
  // The transcript hands over whole blocks: a buffer of the C library's would only copy them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  SetMode(Mode::File);
  ownsFile_ = true;
  failed_ = false;
  pending_.Reserve(Block + 1024);
  // Disk space for the file's blocks is set aside ahead of the writes: ext4 then takes a write
  // in about two thirds of the time. Only for an empty file, whose length the transcript then
  // knows, so that what it gives back is only what it set aside.
  written_ = reserved_ = 0;
  held_ = held;
  reserve_ = !held_ && EmptyFile(file_);
}

void Transcript::ToStream(std::FILE* stream, bool held) {
  Close();
  held_ = held;
  reserve_ = false;
  file_ = stream;
  SetMode(Mode::File);
  ownsFile_ = false;
  failed_ = false;
  pending_.Reserve(Block + 1024);
}

void Transcript::MakeTickPrefix(std::int64_t tick) {
  static_assert(PrefixRoom >= MaxIntText + 1, "the prefix holds any tick and a space");
  if (tick == 0) {
    std::memcpy(prefix_, "load ", 5);
    prefixSize_ = 5;
  } else {
    char* end = PutInt(prefix_, tick);
    *end++ = ' ';
    prefixSize_ = static_cast<std::size_t>(end - prefix_);
  }
  prefixTick_ = tick;
  tickStart_ = written_ + pending_.size();
  if (capped_) {
    capped_ = false;
    Update();
  }
}

void Transcript::Unhold() {
  if (!held_) return;
  held_ = false;
  if (!ownsFile_ || !file_) return;
  // An empty file is left as it is: cutting one makes ext4 write the whole file out at close.
  if (!EmptyFile(file_)) {
#if defined(_WIN32)
    if (_chsize(_fileno(file_), 0) != 0) failed_ = true;
#else
    if (ftruncate(fileno(file_), 0) != 0) failed_ = true;
#endif
  }
  reserve_ = EmptyFile(file_);
}

void Transcript::Release() {
  Unhold();
  if (pending_.size() >= Block) WriteBlocks();
}

void Transcript::Abandon() {
  if (!held_) return;
  held_ = false;
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  KeepRecentLines(pending_);
  pending_.Truncate(0);
  lineOpen_ = false;
}

void Transcript::Cap() {
  capped_ = true;
  Update();
  pending_.Append(std::string_view(prefix_, prefixSize_));
  pending_.Append("(the module made more than " + std::to_string(MaxTickBytes >> 20) +
                  " MiB of host calls in this tick: the rest of the tick is left out)\n");
  if (!held_) Write(pending_.size());
}

void Transcript::Emit(std::string_view line) {
  if (tap_) tap_(line);
  if (paused_ || capped_) return;
  if (mode_ == Mode::Memory) {
    lines_.emplace_back(line);
  } else if (mode_ == Mode::File) {
    if (lineOpen_) {
      // A call made inside another ends first: its line goes before the one still being built.
      pending_.Insert(openStart_, line);
      pending_.Insert(openStart_ + line.size(), "\n");
      openStart_ += line.size() + 1;
      return;
    }
    pending_.Append(line);
    pending_.Append('\n');
    if (pending_.size() >= Block) WriteBlocks();
  }
}

bool Transcript::Write(std::size_t n) {
  // Recent calls whose lines stand in the block keep copies: the block is about to move on.
  KeepRecentLines(pending_);
  if (file_ && n) {
    if (reserve_) ReserveDisk(n);
    if (std::fwrite(pending_.view().data(), 1, n, file_) != n) failed_ = true;
    written_ += n;
    pending_.Consume(n);
    openStart_ -= std::min(openStart_, n);
  }
  return !failed_;
}

void Transcript::WriteBlocks() {
  if (written_ + pending_.size() - tickStart_ > MaxTickBytes) return Cap();
  if (held_) return;
  // Whole blocks only; what follows them, the start of a line perhaps, waits for the next.
  Write(pending_.size() - pending_.size() % Block);
}

bool Transcript::Flush() {
  Unhold();
  // A line still being built stays behind, at the start of the block; so does a line cut short
  // by a crash or a hang while it was being added, so that the file ends on a whole line.
  const std::string_view text = pending_.view().substr(0, lineOpen_ ? openStart_ : pending_.size());
  const std::size_t lastBreak = text.rfind('\n');
  Write(lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
  if (file_ && std::fflush(file_) != 0) failed_ = true;
  ReturnDisk();
  return !failed_;
}

bool Transcript::Close() {
  bool ok = Flush();
  if (file_) {
    if ((ownsFile_ ? std::fclose(file_) : std::fflush(file_)) != 0) ok = false;
    file_ = nullptr;
  }
  reserve_ = false;
  written_ = reserved_ = 0;
  KeepRecentLines(pending_);
  failed_ = false;
  return ok;
}

}  // namespace gamehost
