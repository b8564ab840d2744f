// The files a run writes (the transcript, a saved game), kept from harming what it reads.
//
// An output is refused, with one line, when it is one of the run's inputs (the module file, the
// scenario, the saved game it goes on from) or another output of the run, or when it exists as
// anything but a regular file: a device, a named pipe, a folder, or a symbolic link (a link is
// never followed, nor replaced by a file). Two paths are one file when they name the same path
// once resolved, or the same file on disk (a hard link, another spelling).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace gamehost {

class RunFiles {
 public:
  // A file that the run reads.
  void AddInput(const std::string& path);
  // Claims path as an output, what the run writes there ("the transcript"); false with one line
  // in error when it may not be written.
  bool AddOutput(const std::string& path, const std::string& what, std::string& error);
  // The same checks again, just before path is written: the disk may have changed meanwhile.
  bool MayWrite(const std::string& path, std::string& error) const;

 private:
  struct Entry {
    std::string path;
    std::string what;
    bool input;
  };
  bool Check(const std::string& path, const Entry* self, std::string& error) const;
  std::vector<Entry> files_;
};

// Opens path to be written from its start (a transcript, which grows as the game is played):
// refuses a path that is not a regular file, and never follows a link. Null with one line in
// error on refusal or failure. With keepContent, what the file holds is left there for the
// writer to cut (Transcript::ToFile's held file), and created says whether the file is new.
std::FILE* OpenOutputFile(const std::string& path, std::string& error, bool keepContent = false,
                          bool* created = nullptr);

// Writes text to a new file beside path, flushes it to the disk and renames it over path, so
// that a failure at any point leaves an older file at path whole and no partial file behind.
bool ReplaceFileWith(const std::string& path, std::string_view text, std::string& error);

}  // namespace gamehost
