#include "framework/workbook/reader_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <new>
#include <utility>

#include "framework/platform/shared_workbook.h"
#include "framework/workbook/child_process.h"

namespace reader_process {
namespace {

using workbook_reading::Answer;
using workbook_reading::Outcome;
using Clock = std::chrono::steady_clock;

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// How the reader ended, when it gave no answer.
Outcome Ending(int status, const rusage& usage, unsigned cpuSeconds, std::string* why) {
  if (!WIFSIGNALED(status)) {
    *why = "the workbook reader failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
    return Outcome::kNoReader;
  }
  const int signal = WTERMSIG(status);
  const bool overBound = Seconds(usage.ru_utime) + Seconds(usage.ru_stime) >= cpuSeconds;
  switch (signal) {
    case SIGXCPU:
    case SIGSEGV:
    case SIGBUS:
    case SIGABRT:
    case SIGILL:
    case SIGFPE:
    case SIGSYS:
    case SIGTRAP:
      // Its work on the file passed the bound, or the file broke it.
      return Outcome::kNotOurs;
    default:
      if (signal == SIGKILL && overBound) return Outcome::kNotOurs;
      // Someone else's doing (the machine out of memory, say), which says nothing about the file.
      *why = "the workbook reader was ended by signal " + std::to_string(signal);
      return Outcome::kNoReader;
  }
}

}  // namespace

unsigned CpuSeconds(size_t fileBytes) {
  const size_t mebibytes = (fileBytes + (size_t{1} << 20) - 1) >> 20;
  return kStartSeconds + static_cast<unsigned>((mebibytes * kCpuMillisecondsPerMiB + 999) / 1000);
}

Answer Read(const workbook_reading::Request& request, std::string bytes, Clock::time_point deadline,
            std::string* why) {
  Answer answer;
  const size_t size = bytes.size();
  const unsigned cpuSeconds = CpuSeconds(size);
  child_process::Child reader;
  if (!reader.Start(platform::WorkbookReaderProgram(), {cpuSeconds, request.ceiling + kProgramBytes},
                    child_process::Rights::kNone, why)) {
    *why = "the workbook reader " + *why;
    return answer;
  }
  // The reader takes all of it in before it answers; one that ends before is heard below.
  const std::string fields = workbook_reading::EncodeRequest(request, size);
  if (reader.Send(fields, deadline)) reader.Send(bytes, deadline);
  std::string().swap(bytes);
  reader.EndInput();

  // The answer: the pupil's sheet, its cells from the file's text (each copied once, each at
  // most three times its bytes in the file) and the request's rows, and the workbook written
  // back, within its limit. More came from no workbook of ours.
  const size_t most = 3 * size + fields.size() + (size_t{1} << 16) + (request.write ? request.limit : 0);
  std::string message;
  size_t received = 0;
  for (;;) {
    if (received == message.size()) {
      if (received > most) break;
      message.resize(std::min(most + 1, std::max(received * 2, size_t{1} << 16)));
    }
    const ssize_t n = reader.Receive(message.data() + received, message.size() - received, deadline);
    if (n <= 0) break;
    received += static_cast<size_t>(n);
  }
  message.resize(received);
  int status = 0;
  rusage usage{};
  if (reader.TimedOut() || received > most || !reader.Wait(deadline, &status, &usage)) {
    reader.Kill();
    reader.Wait(Clock::now() + std::chrono::seconds(1), &status, &usage);
    answer.outcome = received > most ? Outcome::kNotOurs : Outcome::kOverTime;
    if (received <= most) *why = "it was still being read when the time for it was up";
    return answer;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (workbook_reading::DecodeAnswer(&message, request, &answer)) return answer;
    answer = {};
    *why = "the workbook reader's answer was no answer";
    return answer;
  }
  answer.outcome = Ending(status, usage, cpuSeconds, why);
  return answer;
}

}  // namespace reader_process
