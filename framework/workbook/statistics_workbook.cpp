#include "framework/workbook/statistics_workbook.h"

#include <time.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <chrono>
#include <new>
#include <random>
#include <stdexcept>
#include <utility>

#include "framework/platform/session_end.h"
#include "framework/platform/utf.h"
#include "framework/workbook/reader_process.h"
#include "framework/workbook/sheet_names.h"
#include "framework/workbook/workbook_file.h"
#include "framework/workbook/workbook_reading.h"

using namespace XERCES_CPP_NAMESPACE;
using workbook_document::Outcome;
using workbook_reading::Answer;
using workbook_reading::Request;
using workbook_store::Status;

namespace {

using Row = IMStatisticsWorkbook::Row;
using Clock = std::chrono::steady_clock;

constexpr char kNoMemory[] = "there is not enough memory to read it";

// Each round of a save runs one writer, which must outlast it.
static_assert(IMStatisticsWorkbook::kSaveTime < std::chrono::seconds(workbook_io::kWriterLifetimeSeconds));

// Rounds of reading and merging until no other session replaced the workbook meanwhile, all
// ending by the deadline: no round starts that could not end by it, as the longest so far took.
// Each lost race costs a whole read and merge, so a session that lost waits a random part of a
// window that doubles with each loss, starting at what one round took: sessions that saved at
// the same moment then land one after another instead of all reading again at once.
class Rounds {
 public:
  explicit Rounds(Clock::time_point deadline) : deadline_(deadline) {}

  // Before each round: false once the time left would not hold one.
  bool Next() {
    if (started_ != Clock::time_point{}) {
      const Clock::duration round = Clock::now() - started_;
      longest_ = std::max(longest_, round);
      if (!Wait(round)) return false;
    }
    started_ = Clock::now();
    return started_ + longest_ < deadline_;
  }

 private:
  bool Wait(Clock::duration round) {
    constexpr Clock::duration kLongest = std::chrono::seconds(10);
    Clock::duration window = std::max<Clock::duration>(round, std::chrono::milliseconds(20)) * (1 << std::min(lost_++, 4));
    window = std::min(window, kLongest);
    std::uniform_int_distribution<Clock::rep> part(0, window.count());
    const Clock::time_point until = Clock::now() + Clock::duration(part(random_));
    if (until + longest_ >= deadline_) return false;
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
    if (wait.count() > 0) {
      timespec pause{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
      while (::nanosleep(&pause, &pause) != 0) {
      }
    }
    return true;
  }

  Clock::time_point deadline_;
  Clock::time_point started_{};
  Clock::duration longest_{};
  int lost_ = 0;
  std::mt19937_64 random_{std::random_device{}()};
};

// kSaveTime from now, or from the session's end where one was noted: once a signal or the
// display's loss ends the session, whatever is left of it (a reading under way, the save, the
// backup) is bounded from that moment.
Clock::time_point DeadlineIn(std::chrono::milliseconds time) {
  Clock::time_point deadline = Clock::now() + time;
  if (Clock::time_point ended; platform::SessionEndNoted(&ended)) deadline = std::min(deadline, ended + time);
  return deadline;
}

// What the rows add to a workbook written out, at most: each character escaped at its longest,
// and a new sheet with its owner record.
size_t RowsBytes(const std::vector<Row>& rows) {
  size_t bytes = 4096;
  for (const Row& row : rows) {
    bytes += 128;
    for (const IMStatisticsWorkbook::Cell& cell : row) bytes += 128 + 6 * (cell.type.size() + cell.text.size());
  }
  return bytes;
}

}  // namespace

IMStatisticsWorkbook::~IMStatisticsWorkbook() {
  if (xmlInitialized_) XMLPlatformUtils::Terminate();
}

void IMStatisticsWorkbook::Open(const std::wstring& path, const std::wstring& sheetName) {
  path_ = path;
  pupil_ = sheetName;
  sheetRows_.clear();
  pending_.clear();
  movedAsidePath_.clear();
  saveFailure_.clear();
  if (!xmlInitialized_) {
    try {
      XMLPlatformUtils::Initialize("en_US");
    } catch (const XMLException&) {
      throw std::runtime_error("the XML library cannot be initialised");
    }
    xmlInitialized_ = true;
  }
  try {
    // Whatever keeps the file from being read now, Save meets again and reports.
    Answer answer;
    if (ReadWithoutWriting({}, false, &answer) ||
        (answer = workbook_reading::FromTemplate({false, pupil_, {}, 0, 0, memoryCeiling_})).outcome == Outcome::kDone) {
      sheetName_ = std::move(answer.sheetName);
      sheetHasTable_ = answer.hasTable;
      sheetRows_ = std::move(answer.rows);
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  // No memory even for the empty workbook: the sheet as a fresh one would be named.
  sheetName_ = sheet_names::ToSheetName(pupil_);
  sheetHasTable_ = true;
}

IMStatisticsWorkbook::Step IMStatisticsWorkbook::Read(workbook_store::Store* store, const std::vector<Row>& rows,
                                                      bool write, Deadline deadline, Answer* answer, std::string* why) {
  std::string read, aside;
  Status status = store->Read(&read, &aside, why);
  NoteMovedAside(aside);
  if (status != Status::kRead && status != Status::kMissing) return Step::kRefused;
  const size_t added = RowsBytes(rows);
  // This program's own workbooks grow by their rows alone when written back: a file read within
  // the bound that would pass it by more was written by something else, and would block every
  // save from now on.
  Request request{write, pupil_, rows, read.size() + added, workbook_io::kMaxWorkbookBytes + added, memoryCeiling_};
  *answer = status == Status::kMissing ? workbook_reading::FromTemplate(request)
                                       : reader_process::Read(request, std::move(read), deadline, why);
  // A workbook of this program's that this session's rows would take past the bound is full:
  // kept as it is under a name that says so, the rows beginning a new one, so that it keeps no
  // session out from now on.
  const bool full = answer->outcome == Outcome::kDone && answer->bytes.size() > workbook_io::kMaxWorkbookBytes;
  if (full || answer->outcome == Outcome::kNotOurs || answer->outcome == Outcome::kTooLarge) {
    // Whatever is there may be the only copy of earlier results: keep it under another name.
    std::string aside;
    status = store->MoveAside(&aside, why, full ? workbook_io::AsideReason::kFull : workbook_io::AsideReason::kDamaged);
    if (status == Status::kChanged) return Step::kAgain;
    if (status != Status::kDone) {
      if (why->empty()) *why = full ? "it is full and cannot be moved aside" : "it is not a workbook and cannot be moved aside";
      return Step::kRefused;
    }
    NoteMovedAside(aside, full);
    request.expected = added;
    *answer = workbook_reading::FromTemplate(request);
  }
  if (answer->outcome == Outcome::kDone) return Step::kRead;
  store->End();
  // The reading's own reason where it ran out of time or could not be run.
  if (answer->outcome != Outcome::kOverTime && answer->outcome != Outcome::kNoReader) *why = kNoMemory;
  return Step::kRefused;
}

void IMStatisticsWorkbook::NoteMovedAside(const std::string& aside, bool full) {
  if (aside.empty()) return;
  movedAsidePath_ = platform::FromUtf8(aside);
  movedAsideFull_ = full;
  ++movedAsideCount_;
}

void IMStatisticsWorkbook::AddRow(const std::wstring& caption, const std::wstring& value,
                                  const std::wstring& type) {
  if (!xmlInitialized_) return;
  pending_.push_back({{u"String", sheet_names::ToDomText(caption)},
                      {sheet_names::ToDomText(type), sheet_names::ToDomText(value)}});
}

void IMStatisticsWorkbook::AddEmptyRow() {
  if (xmlInitialized_) pending_.emplace_back();
}

bool IMStatisticsWorkbook::Save(const std::wstring& path) {
  if (!xmlInitialized_) return false;
  try {
    const std::string own = platform::ToUtf8(path_);
    const std::string target = path.empty() ? own : platform::ToUtf8(path);
    if (target == own || workbook_file::SameFile(target, own)) return SaveOwn();
    return SaveElsewhere(target);
  } catch (const std::bad_alloc&) {
    // Every row is still here, for the backup file.
    saveFailure_ = kNoMemory;
    return false;
  }
}

bool IMStatisticsWorkbook::SaveOwn() {
  // What other sessions saved since this one read the file is kept: the file is read again and
  // this session's rows are added to it once more; when another session replaced it before
  // this one's write, all of that is done again.
  const Deadline deadline = DeadlineIn(saveTime_);
  for (Rounds rounds(deadline); rounds.Next();) {
    const auto store = workbook_store::ForPath(platform::ToUtf8(path_), lockMilliseconds_, deadline);
    Answer answer;
    const Step step = Read(store.get(), pending_, true, deadline, &answer, &saveFailure_);
    if (step == Step::kRefused) return false;
    if (step == Step::kAgain) continue;
    const Status status = store->Commit(answer.bytes, &saveFailure_);
    if (status == Status::kChanged) continue;
    if (status != Status::kDone) return false;
    // A second save adds nothing twice.
    sheetRows_ = std::move(answer.rows);
    sheetHasTable_ = answer.hasTable;
    sheetName_ = std::move(answer.sheetName);
    pending_.clear();
    saveFailure_.clear();
    return true;
  }
  saveFailure_ = "other sessions kept replacing it until the save's time (" +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(saveTime_).count()) + " s) was up";
  return false;
}

bool IMStatisticsWorkbook::ReadWithoutWriting(const std::vector<Row>& rows, bool write, Answer* answer) {
  const Deadline deadline = DeadlineIn(saveTime_);
  Step step = Step::kAgain;
  for (Rounds rounds(deadline); step == Step::kAgain && rounds.Next();) {
    const auto store = workbook_store::ForPath(platform::ToUtf8(path_), lockMilliseconds_, deadline);
    std::string why;
    step = Read(store.get(), rows, write, deadline, answer, &why);
    store->End();
  }
  return step == Step::kRead;
}

bool IMStatisticsWorkbook::SaveElsewhere(const std::string& target) {
  std::string bytes;
  // A workbook that cannot be read now still leaves the pupil's own rows to copy.
  {
    Answer answer;
    if (ReadWithoutWriting(pending_, true, &answer)) {
      bytes = std::move(answer.bytes);
    } else if (!SheetAloneBytes(&bytes)) {
      return false;
    }
  }
  return workbook_file::ReplaceFile(target, bytes);
}

bool IMStatisticsWorkbook::SheetAloneBytes(std::string* bytes) {
  try {
    std::vector<Row> rows = sheetRows_;
    rows.insert(rows.end(), pending_.begin(), pending_.end());
    const size_t size = workbook_document::TemplateSize() + RowsBytes(rows);
    Answer answer = workbook_reading::FromTemplate({true, pupil_, std::move(rows), size, size, memoryCeiling_},
                                                   &sheetName_);
    *bytes = std::move(answer.bytes);
    if (answer.outcome == Outcome::kDone) return true;
  } catch (const std::bad_alloc&) {
  }
  // Where the sheet as it was read cannot be written whole (too large, or no memory for it), this
  // session's own rows alone.
  try {
    *bytes = workbook_document::PlainSheetBytes(sheetName_, pending_);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool IMStatisticsWorkbook::SaveToNewFile(const std::wstring& path) {
  std::string bytes;
  try {
    return xmlInitialized_ && SheetAloneBytes(&bytes) && workbook_file::CreateNewFile(platform::ToUtf8(path), bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::wstring IMStatisticsWorkbook::GetSheetName() const { return platform::FromUtf16(sheetName_); }
