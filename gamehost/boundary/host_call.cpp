/*
 * Keeps the state that host calls share and does the parts of a HostCall that are not inline. Each
 * HostCall works on the active host, so SetActiveHost has to come before the first call. While
 * tracing is on, the argument methods append to the line in call order, and the line is finished
 * once, by a result or by the destructor.
 */
#include "boundary/host_call.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boundary/escape.h"

namespace gamehost {

namespace {
bool g_moduleRunning = false;
}  // namespace

int HostCallDepth() {
  return *static_cast<volatile int*>(&detail::calls.depth);
}

namespace detail {
CallState calls;

void NoActiveHost() {
  // A module was loaded outside any host set-up: nothing sensible can be answered.
  std::fputs("gamehost: a module called the host before a host was set up\n", stderr);
  std::abort();
}
}  // namespace detail

void SetActiveHost(Host* host) {
  detail::calls.active = host;
}

bool ModuleCodeRunning() {
  return g_moduleRunning && detail::calls.depth == 0;
}
void SetModuleRunning(bool running) {
  g_moduleRunning = running;
}

void RegisterByName(const char* function, RefKind kind, HostObjectRef* ref, const char* name) {
  HostCall call(function, std::strlen(function));
  // The reference is not filled yet, so NewRef writes its address ordinal and not a description of
  // its contents.
  call.NewRef(ref).Str(name);
  if (call.IgnoresNull(ref)) return;
  Host& h = call.host();
  const std::string wanted = SafeString(name);
  const int index = h.IndexNamed(kind, wanted);
  if (index < 0)
    h.FillMissing(ref, kind, wanted);
  else
    h.Fill(ref, kind, static_cast<std::uint32_t>(index));
}

// ---- HostCall ---------------------------------------------------------------------------------

void HostCall::FinishElsewhere() {
  // The text is a view into the buffer, so it must be copied and emitted before Truncate takes it
  // off. A line longer than MaxLine is cut in the recent call but handed whole to the transcript.
  const std::string_view text = line().view().substr(start_);
  const std::size_t n = std::min(text.size(), RecentCall::MaxLine);
  std::memcpy(recent_->line, text.data(), n);
  recent_->line[n] = '\0';
  recent_->length = n;
  host_.transcript.Emit(text);
  line().Truncate(start_);
}

bool HostCall::IgnoresNull(const void* address) {
  if (address) return false;
  host_.Warn(std::string("the module passes a null address to ") + name_ + "; the call is ignored");
  return true;
}

HostCall& HostCall::NewRef(const void* ref) {
  if (tracing_) {
    Sep();
    host_.AppendAddress(line(), ref);
  }
  return *this;
}

HostCall& HostCall::Var(const void* address) {
  if (tracing_) {
    Sep();
    host_.AppendVar(line(), address);
  }
  return *this;
}

HostCall& HostCall::Str(const char* s) {
  if (tracing_) {
    Sep();
    AppendQuoted(line(), s);
  }
  return *this;
}

HostCall& HostCall::Text(const std::string& s) {
  if (tracing_) {
    Sep();
    line().Append(s);
  }
  return *this;
}

// Call this only while tracing, since line_ is null otherwise. Claim(1) gives FinishAt the end of
// the text with the spare byte it needs.
void HostCall::ResultText(const std::string& text) {
  BeginResult();
  line().Append(text);
  FinishAt(line().Claim(1));
}

}  // namespace gamehost
