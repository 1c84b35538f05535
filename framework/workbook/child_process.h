#pragma once
// A program the session runs for the workbook (the shared folder's writer, the reader) and talks
// to over one socket on the program's standard input and output. The program never reaches the
// session's terminal or files: a session of its own, standard error on /dev/null, nothing else
// open but the program itself at descriptor 3 (an interpreter finds a script by its number). And
// nothing but its own bounds and the session end it: a terminal's keys, a hangup and the
// termination signal that reach the session's processes are ignored, so that the session's own
// save at such an end goes on; and it is killed when the session's process ends (a set-ID program
// keeps its own bounds instead). Every wait has the caller's deadline.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace child_process {

using Clock = std::chrono::steady_clock;

struct Limits {
  // The kernel's bound on its CPU time (SIGXCPU at it, SIGKILL a second later); 0 for none.
  unsigned cpuSeconds = 0;
  // The kernel's bound on its address space, never above the session's own; 0 for none. Not set
  // under the address and thread sanitizers, which reserve more address space than any bound.
  size_t addressSpace = 0;
};

// Whose rights the program runs with.
enum class Rights {
  // The session's account's; a set-ID program gains its own (the writer).
  kCaller,
  // The program file's owner's (the administrator's session runs the writer as its user),
  // refusing a program root owns.
  kOwner,
  // None it could gain (no_new_privs): the session's account's, or an account without rights
  // (nobody, without supplementary groups) where the session runs as root (the reader, which
  // parses what any account may have written).
  kNone,
};

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { End(Clock::now()); }

  // Starts the program with the rights given. False with *why.
  bool Start(const std::string& program, const Limits& limits, Rights rights, std::string* why);

  // All of the bytes, before the deadline; false when the program stopped reading.
  bool Send(std::string_view bytes, Clock::time_point deadline);
  // Ends the program's input.
  void EndInput();
  // Up to `size` bytes, before the deadline: how many came, 0 at the end of its output; -1 when
  // the deadline came first (TimedOut then says so) or reading failed.
  ssize_t Receive(char* out, size_t size, Clock::time_point deadline);
  bool TimedOut() const { return timedOut_; }

  // Waits for its end until the deadline. True with how it ended and what CPU time it used;
  // false when it is still running (it is then left to end by itself).
  bool Wait(Clock::time_point deadline, int* status, rusage* usage);
  void Kill();

  // Closes the socket and waits for the end until the deadline.
  void End(Clock::time_point deadline);

  bool Running() const { return pid_ > 0; }

 private:
  bool Ready(short events, Clock::time_point deadline);

  int fd_ = -1;
  pid_t pid_ = -1;
  bool timedOut_ = false;
};

}  // namespace child_process
