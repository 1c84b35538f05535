// Reads one workbook for a session: the request and the file's bytes come on standard input, the
// answer goes to standard output (framework/workbook/workbook_reading.h has both). It runs as the
// session's own account (an account without rights where that is root), unable to gain any, under
// the bounds the session set on it (reader_process.h), and opens nothing: once the file is in,
// a filter of the kernel's refuses every call its work does not need.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

#include "framework/workbook/name_check.h"
#include "framework/workbook/workbook_reading.h"
#include "framework/workbook/workbook_io.h"

namespace {

using workbook_reading::Answer;
using workbook_reading::Outcome;
using workbook_reading::Request;

// The file at its largest, with the rows a session adds and the request's fields: more is no
// request of the session's.
constexpr size_t kMostInput = 2 * workbook_io::kMaxWorkbookBytes;

bool ReadInput(std::string* input) {
  size_t size = 0;
  for (;;) {
    input->resize(size < (1u << 16) ? (1u << 16) : 2 * size);
    const ssize_t n = workbook_io::ReadUpTo(0, input->data() + size, input->size() - size);
    if (n < 0) return false;
    size += static_cast<size_t>(n);
    if (size < input->size()) break;
    if (size > kMostInput) return false;
  }
  input->resize(size);
  return true;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__x86_64__)
// The sanitizers' own work at the end (stopping the world to look for leaks) needs more calls.
bool Confine() { return true; }
#else
// What parsing and writing in memory needs: reading, writing and closing what is open, memory,
// signals to itself (an abort) and the end. Anything else (opening, connecting, starting a
// program) fails with EPERM; another architecture's calls end the process.
bool Confine() {
  static constexpr unsigned kAllowed[] = {
      SYS_read,         SYS_write,         SYS_close,     SYS_fstat,   SYS_newfstatat, SYS_lseek,
      SYS_mmap,         SYS_munmap,        SYS_mremap,    SYS_mprotect, SYS_madvise,   SYS_brk,
      SYS_futex,        SYS_exit,          SYS_exit_group, SYS_rt_sigreturn, SYS_rt_sigprocmask,
      SYS_rt_sigaction, SYS_getpid,        SYS_gettid,    SYS_tgkill,  SYS_clock_gettime, SYS_getrandom,
      SYS_sched_yield,
  };
  constexpr size_t kCount = sizeof kAllowed / sizeof kAllowed[0];
  sock_filter program[4 + 2 * kCount + 1];
  size_t at = 0;
  program[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  program[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
  program[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  program[at++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  for (const unsigned call : kAllowed) {
    program[at++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1);
    program[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  }
  program[at++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA));
  const sock_fprog filter{static_cast<unsigned short>(at), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}
#endif

bool WriteOut(const std::string& bytes) { return workbook_io::WriteAll(1, bytes.data(), bytes.size()); }

bool Say(const Answer& answer) { return WriteOut(workbook_reading::EncodeAnswer(answer)) && WriteOut(answer.bytes); }

#ifdef IM_READER_SLOWED_BY
// For the benchmarks only: what a machine so many times slower would take, spun before answering.
void Slow() {
  const auto cpu = [] {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  const double until = cpu() * IM_READER_SLOWED_BY;
  while (cpu() < until) {
  }
}
#endif

}  // namespace

int main() {
  // The program itself, left open by the session for an interpreter to find.
  ::close(3);
  // Another process of the same account may neither trace it nor read its memory.
  ::prctl(PR_SET_DUMPABLE, 0);
  try {
    std::string input;
    Request request;
    if (!ReadInput(&input) || !workbook_reading::DecodeRequest(&input, &request)) return 2;
    try {
      XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize("en_US");
    } catch (...) {
      return 3;
    }
    name_check::Prepare(input);
    if (!Confine()) return 4;
    const Answer answer = workbook_reading::Perform(request, std::move(input));
#ifdef IM_READER_SLOWED_BY
    Slow();
#endif
    const bool said = Say(answer);
    XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
    return said ? 0 : 1;
  } catch (const std::bad_alloc&) {
    // Below any ceiling: the machine, which says nothing about the file.
    Answer answer;
    answer.outcome = Outcome::kOutOfMemory;
    return Say(answer) ? 0 : 1;
  }
}
