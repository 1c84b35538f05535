// Reads one workbook for a session: the request and the file's bytes come on standard input, the
// answer goes to standard output (framework/workbook/workbook_reading.h has both). It runs as the
// session's own account, under the bounds the session set on it (reader_process.h), and opens
// nothing.

#include <time.h>
#include <unistd.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <new>
#include <string>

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
  try {
    std::string input;
    Request request;
    if (!ReadInput(&input) || !workbook_reading::DecodeRequest(&input, &request)) return 2;
    try {
      XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize("en_US");
    } catch (...) {
      return 3;
    }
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
