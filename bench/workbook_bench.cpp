// One run's end: open a workbook of 1,000 pupils with 11 rows each, add the run's 11 rows, save.
//
// And what a school's year of rows costs a session: a workbook of 100 pupils with long names (owner
// records) and the given number of runs each, the eleven rows a run writes. Each measurement runs
// in a child process of its own, so that its memory figures are its alone:
//   file_MB            the workbook's size
//   before_MB          resident memory before Open
//   session_MB         resident memory after Open, held through the exercise
//   open_peak_MB       the session's peak while Open ran
//   save_peak_MB       the session's peak while the save at the end of the run ran
//   reader_peak_MB     the largest peak of the reader processes (Open's and the save's)
//   open_ms            how long Open took
//   close_to_exit_ms   from the save's start (the program's close) to the workbook's end
//   reader_cpu_ms_per_MiB  the CPU time of the costlier of the two readings, for each MiB of the
//                      file: what reader_process.h's bound is four times of, at the byte bound
//   cpu_bound_s        that bound for the file
// The byte bound is the largest file whose reader's and session's peaks stay within 1 GiB.
//
// What a workbook of this program's own costs to read and write, for each byte of the file: the
// smallest memory ceiling, as a multiple of the file's size, under which a year's workbook opens
// and saves without being taken for another program's file (bytes_per_file_byte).
//
// And files no program of ours writes, each as large as the byte bound lets it be or past one
// of the parser's bounds, or shaped against the XML library's hash tables, measured as the
// year's workbook is (moved_aside: 1 when it was). With WORKBOOK_BENCH_CRAFTED set to a folder,
// each is also written there, named after its kind.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xercesc/util/XMLString.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/platform/utf.h"
#include "framework/platform/headless/headless.h"
#include "framework/workbook/name_check.h"
#include "framework/workbook/statistics_workbook.h"
#include "framework/workbook/reader_process.h"
#include "framework/workbook/workbook_document.h"
#include "framework/workbook/workbook_io.h"

namespace {

constexpr int kPupils = 1000;

void AddRun(IMStatisticsWorkbook& workbook) {
  workbook.AddRow(L"Время начала работы с упражнением", L"05-March-2024 10:15", L"String");
  workbook.AddRow(L"Количество кликов не колесом", L"17", L"Number");
  for (int plate = 1; plate <= 6; ++plate) {
    workbook.AddRow(L"время загрузки. мс. " + std::to_wstring(plate) + L" плиты", L"12345", L"Number");
  }
  workbook.AddRow(L"Количество дополнительных вызовов инструкций", L"2", L"Number");
  workbook.AddRow(L"Общее время работы с упражнением. с.", L"98", L"Number");
  workbook.AddEmptyRow();
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring PupilName(int n) { return L"Ученик " + std::to_wstring(n); }

// The big workbook, built from one sheet as the class writes it, copied once per pupil.
class BigWorkbook {
 public:
  BigWorkbook() {
    std::string pattern = (std::filesystem::temp_directory_path() / "workbook-bench-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    path_ = folder_ / "stats.xls";
    {
      IMStatisticsWorkbook workbook;
      workbook.Open(path_.wstring(), L"@");
      AddRun(workbook);
      workbook.Save(L"");
    }
    const std::string one = ReadBytes(path_);
    const size_t sheetStart = one.find("<Worksheet");
    const size_t sheetEnd = one.rfind("</Workbook>");
    const std::string sheet = one.substr(sheetStart, sheetEnd - sheetStart);
    const size_t at = sheet.find('@');
    bytes_ = one.substr(0, sheetStart);
    for (int n = 0; n < kPupils; ++n) {
      bytes_ += sheet.substr(0, at) + platform::ToUtf8(PupilName(n)) + sheet.substr(at + 1);
    }
    bytes_ += "</Workbook>";
  }
  ~BigWorkbook() { std::filesystem::remove_all(folder_); }

  void Restore() const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes_; }
  std::wstring Path() const { return path_.wstring(); }
  size_t Size() const { return bytes_.size(); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::string bytes_;
};

void RunFor(benchmark::State& state, const std::wstring& pupil) {
  BigWorkbook big;
  for (auto _ : state) {
    state.PauseTiming();
    big.Restore();
    state.ResumeTiming();
    IMStatisticsWorkbook workbook;
    workbook.Open(big.Path(), pupil);
    AddRun(workbook);
    if (!workbook.Save(L"")) state.SkipWithError("save failed");
  }
  state.counters["file_bytes"] = static_cast<double>(big.Size());
}

void BM_ExistingPupilRun(benchmark::State& state) { RunFor(state, PupilName(kPupils / 2)); }
void BM_NewPupilRun(benchmark::State& state) { RunFor(state, L"Новый ученик"); }

constexpr int kYearPupils = 100;
// Cut to 31 characters in the sheet name, so each pupil has an owner record; "@@@@" numbers them.
const std::wstring kName = L"Ученица @@@@ Александра Константиновна";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The year's workbook: one pupil's sheet and owner record as the class writes them, copied for
// each pupil under a number of its own.
std::string YearWorkbook(const std::filesystem::path& folder, int runs) {
  const auto path = folder / "one.xls";
  {
    IMStatisticsWorkbook workbook;
    workbook.Open(path.wstring(), kName);
    for (int run = 0; run < runs; ++run) AddRun(workbook);
    workbook.Save(L"");
  }
  const std::string one = ReadBytes(path);
  std::filesystem::remove(path);
  const size_t sheetStart = one.find("<Worksheet");
  const size_t sheetEnd = one.rfind("</Workbook>");
  const size_t recordStart = one.find('>', one.find("<CustomDocumentProperties")) + 1;
  const size_t recordEnd = one.find("</CustomDocumentProperties>");
  std::string records, sheets;
  for (int n = 0; n < kYearPupils; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    // The record's name holds "@" as the escape spreadsheet programs write it.
    records += Replaced(Replaced(one.substr(recordStart, recordEnd - recordStart), "@@@@", number),
                        "_x0040__x0040__x0040__x0040_", number);
    sheets += Replaced(one.substr(sheetStart, sheetEnd - sheetStart), "@@@@", number);
  }
  return one.substr(0, recordStart) + records + one.substr(recordEnd, sheetStart - recordEnd) + sheets + "</Workbook>";
}

double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
  }
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Figures {
  double before, session, openPeak, savePeak, readerPeak, open, closeToExit, openCpu, saveCpu;
  bool saved, movedAside;
};

// The CPU time of the reader processes ended so far, in seconds.
double ReadersCpu() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures Measure(const std::filesystem::path& path, size_t ceiling = workbook_document::kMemoryCeiling) {
  Figures figures{};
  auto* workbook = new IMStatisticsWorkbook(workbook_io::kLockMilliseconds, ceiling);
  figures.before = StatusMegabytes("VmRSS:");
  ResetPeak();
  const auto opened = Clock::now();
  const double cpu = ReadersCpu();
  workbook->Open(path.wstring(), L"Ученица 0050 Александра Константиновна");
  figures.open = MillisecondsSince(opened);
  figures.openCpu = ReadersCpu() - cpu;
  figures.openPeak = StatusMegabytes("VmHWM:");
  figures.session = StatusMegabytes("VmRSS:");
  AddRun(*workbook);
  ResetPeak();
  const auto start = Clock::now();
  figures.saved = workbook->Save(L"");
  figures.movedAside = !workbook->GetMovedAsidePath().empty();
  delete workbook;
  figures.closeToExit = MillisecondsSince(start);
  figures.savePeak = StatusMegabytes("VmHWM:");
  figures.saveCpu = ReadersCpu() - cpu - figures.openCpu;
  rusage readers{};
  ::getrusage(RUSAGE_CHILDREN, &readers);
  figures.readerPeak = static_cast<double>(readers.ru_maxrss) / 1024.0;
  return figures;
}

// The file's figures, measured in a child process of its own that starts with as little as the
// program has when its pupil presses Start.
Figures MeasureInChild(const std::filesystem::path& folder, std::string bytes, size_t ceiling) {
  const auto path = folder / "stats.xls";
  std::ofstream(folder / "original.xls", std::ios::binary) << bytes;
  std::string().swap(bytes);
  ::malloc_trim(0);
  std::filesystem::copy_file(folder / "original.xls", path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(folder / "stats.xls.damaged");
  Figures figures{};
  int pipe[2];
  if (::pipe(pipe) != 0) return figures;
  const pid_t child = ::fork();
  if (child == 0) {
    const Figures measured = Measure(path, ceiling);
    ::_exit(::write(pipe[1], &measured, sizeof measured) == sizeof measured ? 0 : 1);
  }
  ::close(pipe[1]);
  if (::read(pipe[0], &figures, sizeof figures) != sizeof figures) figures.saved = false;
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return figures;
}

std::filesystem::path ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "workbook-memory-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

void Report(benchmark::State& state, size_t size, const Figures& figures) {
  if (!figures.saved) state.SkipWithError("failed");
  state.counters["file_MB"] = static_cast<double>(size) / (1 << 20);
  state.counters["before_MB"] = figures.before;
  state.counters["session_MB"] = figures.session;
  state.counters["open_peak_MB"] = figures.openPeak;
  state.counters["save_peak_MB"] = figures.savePeak;
  state.counters["open_ms"] = figures.open;
  state.counters["close_to_exit_ms"] = figures.closeToExit;
  state.counters["moved_aside"] = figures.movedAside;
  state.counters["reader_peak_MB"] = figures.readerPeak;
  const double mebibytes = static_cast<double>(size) / (1 << 20);
  state.counters["reader_cpu_ms_per_MiB"] = 1000 * std::max(figures.openCpu, figures.saveCpu) / mebibytes;
  state.counters["cpu_bound_s"] = reader_process::CpuSeconds(size);
}

// With WORKBOOK_BENCH_CRAFTED set to a folder, the file is written there under the name too.
void KeepFile(const std::string& name, const std::string& bytes) {
  if (const char* keep = std::getenv("WORKBOOK_BENCH_CRAFTED")) {
    std::ofstream(std::filesystem::path(keep) / (name + ".xls"), std::ios::binary) << bytes;
  }
}

void BM_YearOfRows(benchmark::State& state) {
  const std::filesystem::path folder = ScratchFolder();
  const std::string year = YearWorkbook(folder, static_cast<int>(state.range(0)));
  std::string name = "own-";
  name += std::to_string(state.range(0));
  KeepFile(name, year);
  Figures figures{};
  for (auto _ : state) figures = MeasureInChild(folder, year, workbook_document::kMemoryCeiling);
  Report(state, year.size(), figures);
  std::filesystem::remove_all(folder);
}

// The same with 16 processes streaming through memory of their own meanwhile, each ended and
// reaped after.
void BM_YearOfRowsContended(benchmark::State& state) {
  std::vector<pid_t> streamers;
  for (int n = 0; n < 16; ++n) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char> from(64u << 20, 'a'), to(from.size());
      for (;;) benchmark::DoNotOptimize(std::memcpy(to.data(), from.data(), from.size()));
    }
    streamers.push_back(child);
  }
  BM_YearOfRows(state);
  for (const pid_t child : streamers) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

// The same with a reader that spins, after its work, seven times the CPU time that took: a
// machine eight times slower, under the same bounds.
void BM_YearOfRowsSlowed(benchmark::State& state) {
  platform::headless::SetWorkbookReaderProgram(WORKBOOK_READER_SLOWED);
  BM_YearOfRows(state);
  platform::headless::SetWorkbookReaderProgram("");
}

void BM_MemoryPerFileByte(benchmark::State& state) {
  const std::filesystem::path folder = ScratchFolder();
  const std::string year = YearWorkbook(folder, static_cast<int>(state.range(0)));
  double low = 1, high = 32;
  for (auto _ : state) {
    while (high - low > 0.125) {
      const double ratio = (low + high) / 2;
      const Figures figures = MeasureInChild(folder, year, static_cast<size_t>(ratio * static_cast<double>(year.size())));
      (figures.saved && !figures.movedAside ? high : low) = ratio;
    }
  }
  state.counters["file_MB"] = static_cast<double>(year.size()) / (1 << 20);
  state.counters["bytes_per_file_byte"] = high;
  std::filesystem::remove_all(folder);
}

// Files up to the byte bound that no program of ours writes.
enum Crafted {
  kDistinctNamesPastTheBound,  // 800,000 distinct element names
  kDistinctNamesAtTheBound,    // as many as the bound lets, used over and over
  kLongNames,                  // as many as the bound lets, long and alike but for their ends
  kAttributes,                 // every element with as many attributes as the bound lets
  kOneElementsAttributes,      // one element with all the attributes the file holds
  kNamespaces,                 // every element in a namespace of its own prefix
  kDeepNesting,                // elements nested as deep as the bound lets, over and over
  kCharacterReferences,        // the pupil's own cell, one character reference after another
  kGrowsWhenWritten,           // a valid workbook whose other sheet's text is ">"
  kElementFlood,               // empty elements
  kOneBucketNames,             // ~8 MB: names that all fall in one of the name pool's buckets
  kOneHashAttributes,          // ~6.4 MB: one element's attributes, their names of one full hash
  kNamePoolBucket,             // elements of 60 attributes whose 400 names share a bucket of the name pool
  kElementPoolBucket,          // element names that share a bucket of the scanner's undeclared-element pool
  kRegistryBucket,             // elements of 60 attributes that share a bucket of the duplicate check
  kAtTheLimit,                 // names of one full hash, as many as a bucket may hold, as elements and attributes
  kOneStartTag,                // one element's attributes to ~54 MB, their values holding ">" and quotes
};

const char* const kCraftedNames[] = {"distinct-names-past-the-bound", "distinct-names-at-the-bound", "long-names",
                                     "attributes", "one-elements-attributes", "namespaces", "deep-nesting",
                                     "character-references", "grows-when-written", "element-flood",
                                     "one-bucket-names", "one-hash-attributes", "name-pool-bucket",
                                     "element-pool-bucket", "registry-bucket", "at-the-limit", "one-start-tag"};

// `prefix` and the number (not "..." + std::to_string(n): GCC 12 at -O3 warns wrongly of it).
std::string Named(const char* prefix, size_t n) {
  std::string name(prefix);
  name += std::to_string(n);
  return name;
}

// The XML library's own hash of a name, as its tables take it: modulo their size, or whole.
size_t LibraryHash(const std::string& name, size_t modulus = ~size_t{0}) {
  const std::u16string units(name.begin(), name.end());
  return XERCES_CPP_NAMESPACE::XMLString::hash(units.c_str(), modulus);
}

// `count` names "<prefix><n>" whose hashes agree modulo `modulus`.
std::vector<std::string> SharingNames(const char* prefix, size_t modulus, size_t count) {
  std::vector<std::string> names;
  const size_t bucket = LibraryHash(Named(prefix, 0), modulus);
  for (size_t n = 0; names.size() < count; ++n) {
    if (std::string name = Named(prefix, n); LibraryHash(name, modulus) == bucket) names.push_back(std::move(name));
  }
  return names;
}

// As many names as the bound on distinct names lets, all in the bucket of the document's name
// pool (257 buckets) that "n0" falls in, each used once; then, to ~8 MB, elements that use the
// 61 names at the end of that bucket's chain over and over.
std::string OneBucketNames() {
  const std::vector<std::string> names = SharingNames("n", 257, workbook_document::kMaxDistinctNames - 84);
  std::string body;
  for (const std::string& name : names) body += "<" + name + "/>";
  for (size_t n = 0; body.size() < (8u << 20); ++n) body += "<" + names[names.size() - 1 - n % 61] + "/>";
  return body;
}

// Names that share one whole hash: each is `start` and `pairs` pairs of letters, each pair "Az" or "BT",
// which leave the hash where the other leaves it; those that share the most common value.
std::vector<std::string> OneHashNames(int pairs, const std::string& start = "") {
  std::map<size_t, std::vector<std::string>> byHash;
  for (size_t bits = 0; bits < (size_t{1} << pairs); ++bits) {
    std::string name = start;
    for (int pair = 0; pair < pairs; ++pair) name += (bits >> pair) & 1 ? "BT" : "Az";
    byHash[LibraryHash(name)].push_back(std::move(name));
  }
  const std::vector<std::string>* most = &byHash.begin()->second;
  for (const auto& [hash, names] : byHash) {
    if (names.size() > most->size()) most = &names;
  }
  return *most;
}

// One element with 160,000 attributes whose names share one whole hash.
std::string OneHashAttributes() {
  const std::vector<std::string> names = OneHashNames(18);
  std::string body = "<a";
  for (size_t n = 0; n < 160000 && n < names.size(); ++n) body += " " + names[n] + "=\"\"";
  return body + "/>";
}

// An element named `element` with the attributes `from` to `from + count` of `names`, round.
std::string ElementWith(const std::string& element, const std::vector<std::string>& names, size_t from, size_t count) {
  std::string text = "<" + element;
  for (size_t n = 0; n < count; ++n) text += " " + names[(from + n) % names.size()] + "=\"\"";
  return text + "/>";
}

std::string CraftedFile(Crafted kind, const std::string& year) {
  const size_t room = workbook_io::kMaxWorkbookBytes - 4096;
  const std::string head = year.substr(0, year.find("<Worksheet"));
  const std::string tail = "</Workbook>";
  std::string body;
  auto fill = [&](auto piece, size_t slack = 0) {
    for (size_t n = 0; body.size() + slack < room - head.size();) body += piece(n++);
  };
  switch (kind) {
    case kDistinctNamesPastTheBound:
      for (size_t n = 0; n < 800000; ++n) body += Named("<n", n) + "/>";
      break;
    case kDistinctNamesAtTheBound:
      fill([](size_t n) { return Named("<n", n % (workbook_document::kMaxDistinctNames - 64)) + "/>"; });
      break;
    case kLongNames: {
      const size_t names = workbook_document::kMaxDistinctNames - 64;
      const std::string prefix(room / names - 16, 'n');
      // Room for a whole element more, so that the last one stays within the byte bound.
      fill([&](size_t n) { return Named(("<" + prefix).c_str(), n % names) + "/>"; }, prefix.size() + 16);
      break;
    }
    case kAttributes: {
      std::string element = "<a";
      for (size_t n = 0; n < workbook_document::kMaxAttributes; ++n) element += Named(" b", n) + "=\"\"";
      fill([&](size_t) { return element + "/>"; });
      break;
    }
    case kOneElementsAttributes:
      body = "<a";
      fill([](size_t n) { return Named(" b", n) + "=\"\""; });
      body += "/>";
      break;
    case kNamespaces:
      fill([](size_t n) {
        const std::string prefix = Named("p", n % 60);
        return "<" + prefix + ":a xmlns:" + prefix + "=\"" + Named("urn:", n % 60) + "\"/>";
      });
      break;
    case kDeepNesting:
      fill([](size_t) {
        std::string chain;
        for (int n = 0; n < workbook_document::kMaxNesting - 8; ++n) chain += "<a>";
        for (int n = 0; n < workbook_document::kMaxNesting - 8; ++n) chain += "</a>";
        return chain;
      });
      break;
    case kCharacterReferences: {
      body = "<Worksheet ss:Name=\"Ученица 0050 Александра Констан\"><Table><Row><Cell><Data ss:Type=\"String\">";
      fill([](size_t) { return std::string("&#1078;"); });
      body += "</Data></Cell></Row></Table></Worksheet>";
      break;
    }
    case kGrowsWhenWritten:
      body = "<Worksheet ss:Name=\"Другой\"><Table><Row><Cell><Data ss:Type=\"String\">";
      fill([](size_t) { return std::string(4096, '>'); });
      body += "</Data></Cell></Row></Table></Worksheet>";
      break;
    case kElementFlood:
      fill([](size_t) { return std::string("<a/><a/><a/><a/><a/><a/><a/><a/>"); });
      break;
    case kOneBucketNames:
      body = OneBucketNames();
      break;
    case kOneHashAttributes:
      body = OneHashAttributes();
      break;
    case kNamePoolBucket: {
      const std::vector<std::string> names = SharingNames("n", 257, 400);
      fill([&](size_t n) { return ElementWith("a", names, n * 60, 60); });
      break;
    }
    case kElementPoolBucket: {
      // The sizes the pool has after the workbook's own element names: 239 buckets, then 479.
      const std::vector<std::string> names = SharingNames("e", 239 * 479, 60);
      fill([&](size_t n) { return "<" + names[n % names.size()] + "/>"; });
      break;
    }
    case kRegistryBucket: {
      // The duplicate check's sizes: 7 buckets, then 57.
      const std::vector<std::string> names = SharingNames("r", 7 * 57, 60);
      fill([&](size_t) { return ElementWith("a", names, 0, 60); });
      break;
    }
    case kAtTheLimit: {
      // The workbook's own names may take a few places in the bucket; a long common start makes
      // each comparison along the chain as costly as it can be for the bytes.
      std::vector<std::string> names = OneHashNames(8);
      names.resize(name_check::kMaxNamesInABucket - 4);
      // Written back with its attributes in another order, its long elements need room to spare.
      fill([&](size_t n) { return ElementWith(names[n % names.size()], names, n, names.size()); }, 1u << 16);
      break;
    }
    case kOneStartTag:
      body = "<a";
      fill([](size_t n) { return Named(" b", n) + (n % 2 ? "=\"'>\"" : "='\">'"); });
      body += "/>";
      break;
  }
  return head + body + tail;
}

void BM_CraftedFile(benchmark::State& state) {
  const std::filesystem::path folder = ScratchFolder();
  const std::string crafted = CraftedFile(static_cast<Crafted>(state.range(0)), YearWorkbook(folder, 1));
  KeepFile(kCraftedNames[state.range(0)], crafted);
  Figures figures{};
  for (auto _ : state) figures = MeasureInChild(folder, crafted, workbook_document::kMemoryCeiling);
  Report(state, crafted.size(), figures);
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ExistingPupilRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewPupilRun)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_YearOfRows)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Arg(370)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearOfRowsContended)->Arg(370)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearOfRowsSlowed)->Arg(370)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerFileByte)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CraftedFile)->DenseRange(kDistinctNamesPastTheBound, kOneStartTag)->Iterations(1)->Unit(benchmark::kMillisecond);
