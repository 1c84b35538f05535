#pragma once
// Reading a workbook's file in a process of its own, so that whatever the XML library does with a
// file shaped against it, the session's cost is bounded: the reader program runs as the account,
// with nothing else open, under the kernel's bounds on its CPU time and its address space, and is
// killed at the caller's deadline. A reading that passes its bound, or a reader that crashes on
// the file, says the file is no workbook of ours; the deadline, or an end the session cannot
// put down to the file, says nothing about it.

#include <chrono>
#include <cstddef>
#include <string>

#include "framework/workbook/workbook_reading.h"

namespace reader_process {

// The CPU time a reading may take: this program's own workbooks, read and written back, take at
// most kMeasuredMillisecondsPerMiB of it for each MiB of the file on the machine they were
// measured on (bench/workbook_bench: BM_YearOfRows's reader_cpu_ms_per_MiB, up to the largest,
// the first pass over the names included: 53 to 81 from run to run, 87 with 16 processes
// streaming through memory); the bound allows a machine eight times slower per core
// (BM_YearOfRowsSlowed), and the reader's start. No file costs much more than this program's own
// for its size (name_check.h), so none needs the bound to be tight.
inline constexpr unsigned kMeasuredMillisecondsPerMiB = 80;
inline constexpr unsigned kCpuMillisecondsPerMiB = 8 * kMeasuredMillisecondsPerMiB;
inline constexpr unsigned kStartSeconds = 1;
unsigned CpuSeconds(size_t fileBytes);

// What the reader may map besides the memory ceiling: its program, its libraries and the messages.
inline constexpr size_t kProgramBytes = size_t{256} << 20;

// Runs the request on the file's bytes in the reader program.
workbook_reading::Answer Read(const workbook_reading::Request& request, std::string bytes,
                              std::chrono::steady_clock::time_point deadline, std::string* why);

}  // namespace reader_process
