/*
 * Keeps a workbook in a folder the account owns, built on workbook_io. The constructor splits the
 * path into folder, name and "<name>.lock". Read opens the folder, reads without the lock and
 * records the Version it saw. MoveAside and Commit each take the lock through Lock, which also
 * checks that the entry is still that version. folder_, lock_ and version_ hold the transaction;
 * Fail and End close both descriptors, so every failure ends it. ForPath prefers the shared store
 * and falls back to this one.
 */
#include "framework/workbook/workbook_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "framework/workbook/workbook_io.h"

namespace workbook_store {
namespace {

// Must run before anything else changes errno, since the message quotes it.
std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Has the shape of workbook_io::Grow: resize keeps the bytes already stored, as realloc does, and
// bad_alloc becomes null, which ReadWorkbook treats as no memory. The string may end up longer
// than the file; Read trims it to reading.size.
char* GrowString(void* storage, size_t capacity) {
  auto* bytes = static_cast<std::string*>(storage);
  try {
    bytes->resize(capacity);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return bytes->data();
}

// A workbook in a folder of the account's own: the folder is reached as its path says (links
// the account made included), the workbook's own entry never through a link.
class Local final : public Store {
 public:
  Local(const std::string& path, int lockMilliseconds, Deadline deadline)
      : lockMilliseconds_(lockMilliseconds), deadline_(deadline) {
    const auto slash = path.rfind('/');
    // For "book.xls" the folder is "." and the name "book.xls"; for "/book.xls" it is "/"; for
    // "/srv/a/book.xls" it is "/srv/a". A path ending in '/' gives an empty name, which Read
    // refuses.
    folderPath_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    lockName_ = name_ + ".lock";
  }
  ~Local() override { End(); }

  Status Read(std::string* bytes, std::string* movedAside, std::string* why) override {
    // Ends any earlier transaction, so a second Read starts afresh instead of leaking its
    // descriptors.
    End();
    bytes->clear();
    movedAside->clear();
    if (name_.empty()) return Fail(Status::kFailed, "it has no file name", why);
    // No O_NOFOLLOW here: links on the folder's path are followed. The workbook's own entry is
    // looked up relative to folder_.
    folder_ = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Fail(Status::kFailed, Reason("its folder cannot be opened"), why);
    workbook_io::Reading reading{GrowString, bytes};
    const workbook_io::Found found = workbook_io::ReadWorkbook(folder_, name_.c_str(), LockFile(), &reading);
    bytes->resize(reading.size);
    // The aside name is relative to the folder, so the folder path is prefixed.
    if (reading.aside[0] != '\0') *movedAside = folderPath_ + "/" + reading.aside;
    version_ = reading.version;
    if (found == workbook_io::Found::kFile) return Status::kRead;
    if (found == workbook_io::Found::kMissing) return Status::kMissing;
    // Only kUnreadable and kStuck leave errno meaningful, so only they get strerror's text.
    const bool withErrno = found == workbook_io::Found::kUnreadable || found == workbook_io::Found::kStuck;
    std::string reason = withErrno ? Reason(workbook_io::Why(found)) : workbook_io::Why(found);
    // Releases what GrowString allocated for a file that will not be used.
    bytes->shrink_to_fit();
    if (found == workbook_io::Found::kBusy) return Fail(Status::kBusy, Busy(), why);
    return Fail(Status::kRefused, std::move(reason), why);
  }

  Status MoveAside(std::string* aside, std::string* why, workbook_io::AsideReason reason) override {
    // version_.type is S_IFREG only after a kFile read; after kMissing it is 0, and the call is
    // refused.
    if (folder_ < 0 || version_.type != S_IFREG) return Fail(Status::kFailed, "no workbook was read", why);
    if (const Status status = Lock(why); status != Status::kDone) return status;
    char name[NAME_MAX + 1];
    const bool moved = workbook_io::MoveAside(folder_, name_.c_str(), name, sizeof name, reason);
    if (!moved) return Fail(Status::kFailed, Reason("it cannot be moved aside"), why);
    ::close(lock_);
    lock_ = -1;
    *aside = folderPath_ + "/" + name;
    version_ = {};
    return Status::kDone;
  }

  Status Commit(std::string_view bytes, std::string* why) override {
    if (folder_ < 0) return Fail(Status::kFailed, "it was not read first", why);
    // The size is checked before the lock, so an oversized write never waits for it.
    if (bytes.size() > workbook_io::kMaxWorkbookBytes) return Fail(Status::kRefused, workbook_io::kTooLarge, why);
    if (const Status status = Lock(why); status != Status::kDone) return status;
    // Renaming would replace a read-only file too (and root may write anything): a teacher who
    // made the workbook read-only keeps it so. Who may replace it otherwise is the folder's say.
    struct stat st {};
    // Only a regular file with no write bit for anyone is kept: mode 0444 is refused, 0644 is
    // replaced.
    if (workbook_io::Inspect(folder_, name_.c_str(), &st) == workbook_io::Entry::kRegular && (st.st_mode & 0222) == 0) {
      return Fail(Status::kRefused, "it is read-only", why);
    }
    // The new file gets AccountFileMode(), not the old file's bits: a 0640 workbook becomes 0666 &
    // ~umask.
    if (!workbook_io::Replace(folder_, name_.c_str(), bytes.data(), bytes.size(), workbook_io::AccountFileMode())) {
      return Fail(Status::kFailed, Reason("it cannot be replaced"), why);
    }
    End();
    return Status::kDone;
  }

  void End() override {
    if (lock_ >= 0) ::close(lock_);
    if (folder_ >= 0) ::close(folder_);
    // Both descriptors are reset to -1, so calling End again, as the destructor does after Commit,
    // closes nothing twice.
    lock_ = folder_ = -1;
  }

 private:
  workbook_io::Lock LockFile() const {
    // Rounding up turns a remaining 0.4 ms into 1 ms rather than 0. The clamp keeps the wait
    // between 0 and the bound: with the deadline 1200 ms away and a 5000 ms bound the wait is
    // 1200; once the deadline has passed it is 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    const int milliseconds = static_cast<int>(std::clamp<decltype(left.count())>(left.count(), 0, lockMilliseconds_));
    return {lockName_.c_str(), workbook_io::AccountFileMode(), milliseconds};
  }

  std::string Busy() const {
    return "another session kept it locked for " + std::to_string(lockMilliseconds_) + " ms";
  }

  // The lock for one write, taken only if the workbook is still the version read; else the
  // transaction has ended.
  Status Lock(std::string* why) {
    lock_ = workbook_io::LockWithin(folder_, LockFile());
    if (lock_ < 0) {
      if (errno == EWOULDBLOCK) return Fail(Status::kBusy, Busy(), why);
      return Fail(Status::kFailed, Reason("its lock file cannot be opened"), why);
    }
    // Unchanged is false also when the entry cannot be looked at, which is reported as kChanged as
    // well.
    if (!workbook_io::Unchanged(folder_, name_.c_str(), version_)) {
      return Fail(Status::kChanged, "another session saved it since it was read", why);
    }
    return Status::kDone;
  }

  Status Fail(Status status, std::string reason, std::string* why) {
    // End's close calls may overwrite errno, so it is saved and restored and the caller still sees
    // the failure's cause.
    const int error = errno;
    End();
    *why = std::move(reason);
    errno = error;
    return status;
  }

  std::string folderPath_;
  std::string name_;
  std::string lockName_;
  int lockMilliseconds_;
  Deadline deadline_;
  int folder_ = -1;
  int lock_ = -1;
  workbook_io::Version version_;
};

}  // namespace

std::unique_ptr<Store> LocalStore(const std::string& path, int lockMilliseconds, Deadline deadline) {
  return std::make_unique<Local>(path, lockMilliseconds, deadline);
}

std::unique_ptr<Store> ForPath(const std::string& path, int lockMilliseconds, Deadline deadline) {
  // SharedStore gives null when the path is not the shared workbook; lockMilliseconds applies only
  // to the local store.
  if (auto shared = SharedStore(path, deadline)) return shared;
  return LocalStore(path, lockMilliseconds, deadline);
}

}  // namespace workbook_store
