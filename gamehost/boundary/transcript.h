// The transcript of host calls: in memory, or to a file in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/recent_calls.h"
#include "boundary/text_buffer.h"

namespace gamehost {

// One line per host call, in a form that does not depend on addresses. A traced run builds
// every line in one reused buffer and writes the file in large blocks: no allocation per call.
class Transcript {
 public:
  enum class Mode { Off, Memory, File };
  ~Transcript();
  void Off();
  void ToMemory();
  // Takes the open file over; Close() closes it. A held file is neither cut nor written until
  // Release(), or a Flush() (the crash report's): Abandon() then leaves it as it was found.
  void ToFile(std::FILE* file, bool held = false);
  void ToStream(std::FILE* stream, bool held = false);  // one the caller keeps open (stdout)
  void Release();  // a held file is emptied, and written from then on
  void Abandon();  // a held file is closed unwritten, the lines made so far dropped
  // Every line is also handed to tap, whatever the mode (comparisons, save checks).
  void SetTap(std::function<void(std::string_view)> tap) {
    tap_ = std::move(tap);
    Update();
  }
  // While paused, lines are made (for the tap and the recent calls) but not kept or written:
  // the ticks outside --trace-from and --trace-to.
  void Pause(bool paused) {
    paused_ = paused;
    Update();
  }
  bool on() const { return on_; }
  void Emit(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // Writes what is buffered to the file; false on a write error.
  bool Flush();
  bool Close();  // flushes the file; false on a write error

  // The buffer a call builds its line in, from start on: straight in the file's pending block
  // when nothing else watches the lines and no other line is being built (a host call made
  // inside another), else a scratch buffer that Emit takes the line from.
  TextBuffer& BeginLine(std::size_t& start, bool& direct) {
    direct = direct_ && !lineOpen_;
    TextBuffer& buffer = direct ? pending_ : scratch_;
    start = buffer.size();
    if (direct) {
      lineOpen_ = true;
      openStart_ = start;
    }
    return buffer;
  }
  // Ends the line begun straight in the pending block, whose text was written up to end, with
  // room for the line break: recent is told where the line stands, and whole blocks go to the
  // file once there are any.
  void EndDirectLine(char* end, RecentCall& recent) {
    recent.block = &pending_;
    recent.offset = openStart_;
    recent.length = static_cast<std::size_t>(end - pending_.view().data()) - openStart_;
    *end++ = '\n';
    pending_.Commit(end);
    lineOpen_ = false;
    if (pending_.size() >= Block) WriteBlocks();
  }
  // Lines go to the file in whole blocks of this size, each at a multiple of it in the file,
  // which the page cache of the system takes fastest.
  static constexpr std::size_t Block = 1 << 19;
  static constexpr std::size_t PrefixRoom = 24;  // the longest prefix, and then some
  // The most a tick writes: a module that hangs in a loop of host calls would fill the disk
  // before the call limit ends it. The rest of such a tick is left out, and a line says so.
  static constexpr std::uint64_t MaxTickBytes = std::uint64_t{16} << 20;
  // What a line of the tick starts with: "load " while the module loads, else "TICK ".
  std::string_view TickPrefix(std::int64_t tick) {
    if (tick != prefixTick_ || prefixSize_ == 0) MakeTickPrefix(tick);
    return {prefix_, prefixSize_};
  }

 private:
  void SetMode(Mode mode);
  // A line built straight in the block would pass the tap by, and a paused or capped tick by.
  void Update() {
    on_ = mode_ != Mode::Off || tap_;
    direct_ = mode_ == Mode::File && !tap_ && !paused_ && !capped_;
  }
  void Cap();     // the tick has written MaxTickBytes: a last line, then nothing more of it
  void Unhold();  // no lock, no allocation: the crash report's flush may call it
  void ReserveDisk(std::size_t n);  // before n more bytes are written
  void ReturnDisk();                // what was set aside and not written; no lock, no allocation
  void WriteBlocks();
  bool Write(std::size_t n);  // the first n bytes of pending_ to the file, and off it
  void MakeTickPrefix(std::int64_t tick);
  Mode mode_ = Mode::Off;
  bool on_ = false;      // lines are made: a mode other than Off, or a tap
  bool direct_ = false;  // lines are built straight in pending_: a file and no tap
  std::vector<std::string> lines_;
  std::FILE* file_ = nullptr;
  TextBuffer pending_;  // lines not yet written to the file
  TextBuffer scratch_;
  bool lineOpen_ = false;      // a call is building its line in pending_
  std::size_t openStart_ = 0;  // where that line starts
  char prefix_[PrefixRoom] = {};
  std::size_t prefixSize_ = 0;
  std::int64_t prefixTick_ = 0;
  bool ownsFile_ = false;
  bool failed_ = false;
  bool paused_ = false;
  bool held_ = false;                         // see ToFile
  bool capped_ = false;                       // the tick being played has written its most
  std::uint64_t tickStart_ = 0;               // where the lines of that tick start
  bool reserve_ = false;                      // disk space is set aside ahead of the writes
  std::uint64_t written_ = 0, reserved_ = 0;  // bytes in the file, and set aside for it
  std::function<void(std::string_view)> tap_;
};

}  // namespace gamehost
