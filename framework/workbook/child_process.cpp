#include "framework/workbook/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IM_SANITIZED_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IM_SANITIZED_ADDRESS_SPACE 1
#endif
#endif

namespace child_process {
namespace {

// Milliseconds to the deadline for poll: 0 once it has passed.
int MillisecondsTo(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
}

// In the child between fork and exec: async-signal-safe calls only, as another thread of the
// session may have held any lock at the fork.
// A limit is never raised above the session's own.
void SetLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) ::_exit(127);
  const rlimit limit{std::min(soft, current.rlim_cur), std::min(hard, current.rlim_max)};
  if (::setrlimit(resource, &limit) != 0) ::_exit(127);
}

// The account a program runs as, where it is not the session's.
struct Account {
  bool change = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

[[noreturn]] void RunChild(char* name, pid_t session, int socket, int quiet, int binary, const Limits& limits,
                           Rights rights, const Account& account) {
  // Before anything else, while the rights to change it are there.
  if (account.change && (::setgroups(0, nullptr) != 0 || ::setresgid(account.gid, account.gid, account.gid) != 0 ||
                         ::setresuid(account.uid, account.uid, account.uid) != 0)) {
    ::_exit(127);
  }
  if (rights == Rights::kNone && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(127);
  // Its work is the session's: it ends with the session, however that ends (a set-ID program
  // keeps its own bounds instead). After the account's change, which clears it.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != session) ::_exit(127);
  // Moved out of the way first: any of them may be one of 0 to 3.
  socket = ::fcntl(socket, F_DUPFD, 10);
  quiet = ::fcntl(quiet, F_DUPFD, 10);
  binary = ::fcntl(binary, F_DUPFD, 10);
  if (::setsid() < 0 || socket < 0 || quiet < 0 || binary < 0 || ::dup2(socket, 0) < 0 || ::dup2(socket, 1) < 0 ||
      ::dup2(quiet, 2) < 0 || ::dup2(binary, 3) < 0 || ::close_range(4, ~0U, 0) != 0) {
    ::_exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(signal, SIG_IGN);
  ::signal(SIGXCPU, SIG_DFL);
  SetLimit(RLIMIT_CORE, 0, 0);
  if (limits.cpuSeconds != 0) SetLimit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
#ifndef IM_SANITIZED_ADDRESS_SPACE
  if (limits.addressSpace != 0) SetLimit(RLIMIT_AS, limits.addressSpace, limits.addressSpace);
#endif
  char* argv[] = {name, nullptr};
  char* envp[] = {nullptr};
  ::fexecve(3, argv, envp);
  ::_exit(127);
}

// The account without rights a root session runs a program as; false when there is none.
bool NoRightsAccount(Account* account) {
  passwd entry{}, *found = nullptr;
  char buffer[4096];
  if (::getpwnam_r("nobody", &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr || entry.pw_uid == 0 ||
      entry.pw_gid == 0) {
    return false;
  }
  *account = {true, entry.pw_uid, entry.pw_gid};
  return true;
}

}  // namespace

bool Child::Start(const std::string& program, const Limits& limits, Rights rights, std::string* why) {
  End(Clock::now());
  timedOut_ = false;
  const int binary = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (binary < 0 || ::fstat(binary, &st) != 0) {
    *why = program + " cannot be started: " + std::strerror(errno);
    if (binary >= 0) ::close(binary);
    return false;
  }
  // A program root owns would run with root's rights, whoever it really is.
  if (rights == Rights::kOwner && (st.st_uid == 0 || st.st_gid == 0)) {
    ::close(binary);
    *why = program + " belongs to the administrator";
    return false;
  }
  Account account;
  if (rights == Rights::kOwner) account = {true, st.st_uid, st.st_gid};
  const bool root = ::getuid() == 0 || ::geteuid() == 0;
  if (rights == Rights::kNone && root && !NoRightsAccount(&account)) {
    ::close(binary);
    *why = program + " cannot be started: there is no account without rights (nobody) to run it as";
    return false;
  }
  int ends[2];
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (quiet < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *why = std::string("no socket for ") + program + ": " + std::strerror(errno);
    if (quiet >= 0) ::close(quiet);
    ::close(binary);
    return false;
  }
  std::string name = program.substr(program.rfind('/') + 1);
  const pid_t session = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) RunChild(name.data(), session, ends[1], quiet, binary, limits, rights, account);
  const int error = errno;
  ::close(quiet);
  ::close(ends[1]);
  ::close(binary);
  if (pid_ < 0) {
    ::close(ends[0]);
    *why = program + " cannot be started: " + std::strerror(error);
    return false;
  }
  fd_ = ends[0];
  return true;
}

bool Child::Ready(short events, Clock::time_point deadline) {
  for (;;) {
    pollfd wanted{fd_, events, 0};
    const int n = ::poll(&wanted, 1, MillisecondsTo(deadline));
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && Clock::now() < deadline) continue;
    timedOut_ = n == 0;
    return false;
  }
}

bool Child::Send(std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (fd_ < 0 || !Ready(POLLOUT, deadline)) return false;
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void Child::EndInput() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

ssize_t Child::Receive(char* out, size_t size, Clock::time_point deadline) {
  for (;;) {
    if (fd_ < 0 || !Ready(POLLIN, deadline)) return -1;
    const ssize_t n = ::recv(fd_, out, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n;
  }
}

bool Child::Wait(Clock::time_point deadline, int* status, rusage* usage) {
  if (pid_ <= 0) return false;
  // Its end, seen as it comes; where the kernel cannot tell it, asked for every few milliseconds.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    const pid_t ended = ::wait4(pid_, status, WNOHANG, usage);
    if (ended > 0 || (ended < 0 && errno != EINTR)) {
      if (handle >= 0) ::close(handle);
      pid_ = -1;
      return ended > 0;
    }
    if (Clock::now() >= deadline) break;
    if (handle >= 0) {
      pollfd end{handle, POLLIN, 0};
      ::poll(&end, 1, MillisecondsTo(deadline));
    } else {
      const timespec pause{0, 5 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }
  if (handle >= 0) ::close(handle);
  return false;
}

void Child::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void Child::End(Clock::time_point deadline) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  int status = 0;
  rusage usage{};
  Wait(deadline, &status, &usage);
  pid_ = -1;
}

}  // namespace child_process
