// The shared folder's workbook, which only the package's writer program may change: each
// transaction is one run of that program, which reads the workbook without the folder's lock and
// takes the lock only to move it aside or replace it, once the whole command is in
// (writer/workbook_writer.cpp has the exchange). The program itself stays an ordinary process of
// the account; the administrator's session runs it as the writer's own user.

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "framework/platform/shared_workbook.h"
#include "framework/workbook/child_process.h"
#include "framework/workbook/workbook_io.h"
#include "framework/workbook/workbook_store.h"

namespace workbook_store {
namespace {

class WriterStore : public Store {
 public:
  WriterStore(std::string program, std::string folder, Deadline deadline)
      : program_(std::move(program)), folder_(std::move(folder)), deadline_(deadline) {}
  ~WriterStore() override { End(); }

  Status Read(std::string* bytes, std::string* movedAside, std::string* why) override {
    End();
    bytes->clear();
    movedAside->clear();
    // The writer's own user owns the writer: were it ever taken over, it could rewrite the
    // program and come back as whoever runs it next. So the administrator's session becomes that
    // user before it runs the program, and never runs one root owns.
    const bool administrator = ::getuid() == 0 || ::geteuid() == 0;
    if (!writer_.Start(program_, {}, administrator ? child_process::Rights::kOwner : child_process::Rights::kCaller,
                       why)) {
      *why = "the workbook writer " + *why;
      return Status::kFailed;
    }
    std::string line;
    if (!ReadLine(&line)) return Ended(Status::kFailed, why, Unanswered());
    if (line == "missing") return Status::kMissing;
    if (line.starts_with("missing ")) {
      *movedAside = folder_ + line.substr(8);
      return Status::kMissing;
    }
    if (line.starts_with("read ")) {
      const size_t size = std::strtoull(line.c_str() + 5, nullptr, 10);
      if (size <= workbook_io::kMaxWorkbookBytes) {
        try {
          bytes->resize(size);
        } catch (const std::bad_alloc&) {
          return Ended(Status::kRefused, why, workbook_io::Why(workbook_io::Found::kNoMemory));
        }
        if (ReadExactly(bytes->data(), size)) return Status::kRead;
      }
      bytes->clear();
      return Ended(Status::kFailed, why,
                   writer_.TimedOut() ? Unanswered() : "the workbook writer's answer was cut short");
    }
    return Answer(line, why);
  }

  Status MoveAside(std::string* aside, std::string* why, workbook_io::AsideReason reason) override {
    std::string line;
    if (!writer_.Running()) return Ended(Status::kFailed, why, "the shared workbook was not read first");
    const char* command = reason == workbook_io::AsideReason::kFull ? "full\n" : "aside\n";
    if (!writer_.Send(command, deadline_) || !ReadLine(&line)) return Answer("", why);
    if (!line.starts_with("aside ")) return Answer(line, why);
    *aside = folder_ + line.substr(6);
    return Status::kDone;
  }

  Status Commit(std::string_view bytes, std::string* why) override {
    std::string line;
    if (!writer_.Running()) return Ended(Status::kFailed, why, "the shared workbook was not read first");
    if (bytes.empty()) return Ended(Status::kFailed, why, "the workbook would be empty");
    if (bytes.size() > workbook_io::kMaxWorkbookBytes) return Ended(Status::kRefused, why, workbook_io::kTooLarge);
    // The writer's reason, when it ended before taking everything in, is read all the same.
    if (writer_.Send("replace " + std::to_string(bytes.size()) + "\n", deadline_)) writer_.Send(bytes, deadline_);
    writer_.EndInput();
    ReadLine(&line);
    return line == "ok" ? Ended(Status::kDone, why, "") : Answer(line, why);
  }

  void End() override { writer_.End(deadline_); }

 private:
  std::string Unanswered() const {
    return writer_.TimedOut() ? "the workbook writer did not answer before the save's time was up"
                              : "the workbook writer " + program_ + " ended without answering";
  }

  // A line that ends the run, as a status.
  Status Answer(const std::string& line, std::string* why) {
    if (line == "changed") return Ended(Status::kChanged, why, "another session saved the shared workbook meanwhile");
    if (line == "busy") {
      return Ended(Status::kBusy, why, "another session kept the shared workbook locked for " +
                                           std::to_string(workbook_io::kLockMilliseconds / 1000) + " s");
    }
    if (line.starts_with("refused ")) return Ended(Status::kRefused, why, line.substr(8));
    if (line.starts_with("failed ")) return Ended(Status::kFailed, why, line.substr(7));
    return Ended(Status::kFailed, why, line.empty() ? Unanswered() : "the workbook writer answered " + line);
  }

  Status Ended(Status status, std::string* why, std::string text) {
    End();
    *why = std::move(text);
    return status;
  }

  bool ReadExactly(char* out, size_t size) {
    while (size > 0) {
      const ssize_t n = writer_.Receive(out, size, deadline_);
      if (n <= 0) return false;
      out += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool ReadLine(std::string* line) {
    line->clear();
    char c;
    while (line->size() < 512 && ReadExactly(&c, 1)) {
      if (c == '\n') return true;
      line->push_back(c);
    }
    line->clear();
    return false;
  }

  std::string program_;
  std::string folder_;  // with its final "/"
  Deadline deadline_;
  child_process::Child writer_;
};

}  // namespace

std::unique_ptr<Store> SharedStore(const std::string& path, Deadline deadline) {
  std::string shared, program;
  if (!platform::GetSharedWorkbookWriter(&shared, &program)) return nullptr;
  const std::string folder = shared + "/VELT/";
  // The writer writes its one file; any other name in that folder is no workbook it keeps.
  if (path != folder + IM_SHARED_WORKBOOK_NAME) return nullptr;
  return std::make_unique<WriterStore>(program, folder, deadline);
}

}  // namespace workbook_store
