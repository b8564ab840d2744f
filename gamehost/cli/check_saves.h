// --check-saves N: every N ticks the game is saved and loaded into a freshly loaded copy of the
// module, both play on to the next save, and their transcripts must agree line for line. The
// first difference names the tick and the host call where the loaded game went its own way:
// state that the module keeps but did not register.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/scenario.h"
#include "game/session.h"

namespace gamehost {

class SaveCheck {
 public:
  SaveCheck() = default;
  ~SaveCheck();
  SaveCheck(const SaveCheck&) = delete;
  SaveCheck& operator=(const SaveCheck&) = delete;

  // Copies the module file into a folder of its own: the loader would hand back the module
  // already loaded for the same file. False with a one-line error.
  bool Prepare(const std::string& modulePath, const Scenario& scenario, std::int64_t every,
               std::string& error);
  // Each line of the unbroken game's transcript.
  void Line(std::string_view line);
  // After each tick of the unbroken game; false once a difference is found.
  bool AfterTick(Session& game);
  // The unbroken game is over: checks what it played since the last save.
  void Finish(Session& game);

  bool differs() const { return !difference_.empty(); }
  int checks() const { return checks_; }
  std::string Report() const;

 private:
  void Snapshot(const Session& game);
  bool Verify(Session& game);

  std::string copyDir_, copyPath_;
  Scenario scenario_;
  std::int64_t every_ = 0;
  bool snapped_ = false;
  std::int64_t snapTick_ = 0;
  std::string snapText_;
  std::vector<std::string> lines_;  // the unbroken game's, since the save
  int checks_ = 0;
  std::string difference_;
};

}  // namespace gamehost
