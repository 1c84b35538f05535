#include "framework/workbook/workbook_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace workbook_io {
namespace {

// kTooLarge's text, made while compiling: the writer has no string library to make it with.
struct Text {
  char chars[64] = {};
};

constexpr Text TooLargeText() {
  Text text;
  size_t at = 0;
  for (const char* c = "it is larger than "; *c; ++c) text.chars[at++] = *c;
  char digits[20] = {};
  int count = 0;
  for (size_t megabytes = kMaxWorkbookBytes >> 20; count == 0 || megabytes > 0; megabytes /= 10) {
    digits[count++] = static_cast<char>('0' + megabytes % 10);
  }
  while (count > 0) text.chars[at++] = digits[--count];
  for (const char* c = " MB"; *c; ++c) text.chars[at++] = *c;
  return text;
}

constexpr Text kTooLargeText = TooLargeText();

constexpr char kTemporaryPrefix[] = ".workbook-";
constexpr size_t kTemporaryLetters = 6;

long long MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Closes the descriptor, keeping errno.
void CloseQuietly(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
}

Version VersionOf(const struct stat& st) {
  return {st.st_mode & S_IFMT, st.st_dev, st.st_ino, st.st_size, st.st_ctim, st.st_mtim};
}

// ReadWorkbook's read alone; *notAFile (with kMissing) when something else is at the name.
Found ReadFile(int folder, const char* name, Reading* reading, bool* notAFile) {
  reading->size = 0;
  reading->version = {};
  *notAFile = false;
  // Looked at before it is opened: opening a device may do something of its own.
  struct stat st {};
  switch (Inspect(folder, name, &st)) {
    case Entry::kMissing:
      return Found::kMissing;
    case Entry::kError:
      return Found::kUnreadable;
    case Entry::kOther:
      *notAFile = true;
      return Found::kMissing;
    case Entry::kRegular:
      break;
  }
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Replaced meanwhile.
    *notAFile = errno == ELOOP;
    return errno == ENOENT || errno == ELOOP ? Found::kMissing : Found::kUnreadable;
  }
  const auto end = [fd](Found found) {
    CloseQuietly(fd);
    return found;
  };
  if (::fstat(fd, &st) != 0) return end(Found::kUnreadable);
  if (!S_ISREG(st.st_mode)) {
    *notAFile = true;
    return end(Found::kMissing);
  }
  reading->version = VersionOf(st);
  if (static_cast<unsigned long long>(st.st_size) > kMaxWorkbookBytes) return end(Found::kTooLarge);
  size_t size = 0;
  for (size_t capacity = static_cast<size_t>(st.st_size) + 1;;) {
    char* bytes = reading->grow(reading->storage, capacity);
    if (!bytes) return end(Found::kNoMemory);
    const ssize_t n = ReadUpTo(fd, bytes + size, capacity - size);
    if (n < 0) return end(Found::kUnreadable);
    size += static_cast<size_t>(n);
    if (size < capacity) break;
    if (size > kMaxWorkbookBytes) return end(Found::kTooLarge);
    capacity = capacity * 2 < kMaxWorkbookBytes + 1 ? capacity * 2 : kMaxWorkbookBytes + 1;
  }
  reading->size = size;
  return end(Found::kFile);
}

const char* AsideSuffix(AsideReason reason) { return reason == AsideReason::kFull ? ".full" : ".damaged"; }

// "<name><suffix>" or "<name><suffix>-<digits>", for either reason's suffix.
bool IsAside(const char* entry, const char* name) {
  const size_t length = ::strlen(name);
  if (::strncmp(entry, name, length) != 0) return false;
  static constexpr AsideReason kReasons[] = {AsideReason::kDamaged, AsideReason::kFull};
  for (const AsideReason reason : kReasons) {
    const char* suffix = AsideSuffix(reason);
    const size_t suffixLength = ::strlen(suffix);
    if (::strncmp(entry + length, suffix, suffixLength) != 0) continue;
    const char* number = entry + length + suffixLength;
    if (*number == '\0') return true;
    if (*number++ != '-' || *number == '\0') return false;
    return ::strspn(number, "0123456789") == ::strlen(number);
  }
  return false;
}

// Of the folder's entries that `match` gives a key, removes all but the kKeep newest by `newer`:
// the newest are found first, then the older ones removed through `remove`.
template <int kKeep, typename Key, typename Match, typename Newer, typename Remove>
void KeepNewest(int folder, Match match, Newer newer, Remove remove) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  Key newest[kKeep];
  int count = 0;
  Key key;
  while (const dirent* entry = ::readdir(dir)) {
    if (!match(entry->d_name, &key)) continue;
    if (count < kKeep) {
      newest[count++] = key;
    } else if (newer(key, newest[kKeep - 1])) {
      newest[kKeep - 1] = key;
    } else {
      continue;
    }
    for (int i = count - 1; i > 0 && newer(newest[i], newest[i - 1]); --i) {
      const Key later = newest[i];
      newest[i] = newest[i - 1];
      newest[i - 1] = later;
    }
  }
  ::rewinddir(dir);
  while (count == kKeep) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    if (match(entry->d_name, &key) && newer(newest[kKeep - 1], key)) remove(entry->d_name, key);
  }
  ::closedir(dir);
}

struct Aside {
  timespec changed;
  char name[NAME_MAX + 1];
  bool folder;
};

// Removes all but the newest kKeptAside entries moved aside (by change time, then name), `kept`
// (the newest) among those kept.
void DropOldAsides(int folder, const char* name, const char* kept) {
  const auto match = [folder, name, kept](const char* entry, Aside* aside) {
    struct stat st {};
    if (!IsAside(entry, name) || ::strcmp(entry, kept) == 0 || ::fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;
    }
    aside->changed = st.st_ctim;
    ::snprintf(aside->name, sizeof aside->name, "%s", entry);
    aside->folder = S_ISDIR(st.st_mode);
    return true;
  };
  const auto newer = [](const Aside& a, const Aside& b) {
    if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec > b.changed.tv_sec;
    if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec > b.changed.tv_nsec;
    return ::strcmp(a.name, b.name) > 0;
  };
  // Never recursive: a folder may be an account's own data.
  const auto remove = [folder](const char* entry, const Aside& aside) {
    ::unlinkat(folder, entry, aside.folder ? AT_REMOVEDIR : 0);
  };
  KeepNewest<kKeptAside - 1, Aside>(folder, match, newer, remove);
}

// Like renameat, but fails with EEXIST instead of replacing an existing entry.
bool RenameNoReplace(int folder, const char* from, const char* to) {
  if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot rename without replacing: a hard link (of the entry itself, never
  // of a link's target) fails on an existing name too.
  if (::linkat(folder, from, folder, to, 0) != 0) return false;
  ::unlinkat(folder, from, 0);
  return true;
}

// A new temporary file in the folder, its name in `temp`; -1 when none can be made.
int CreateTemporary(int folder, char* temp, mode_t mode) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
      // No entropy yet, early at boot: the name need only be unused, which O_EXCL checks.
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      bits = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^ static_cast<unsigned>(::getpid()) ^ attempt;
    }
    ::memcpy(temp, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
    for (size_t i = 0; i < kTemporaryLetters; ++i, bits /= sizeof kLetters - 1) {
      temp[sizeof kTemporaryPrefix - 1 + i] = kLetters[bits % (sizeof kLetters - 1)];
    }
    temp[sizeof kTemporaryPrefix - 1 + kTemporaryLetters] = '\0';
    const int fd = ::openat(folder, temp, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// "<stem> " and the extension a day copy's name has around its date, from the workbook's name.
struct DayNameParts {
  char stem[NAME_MAX + 1];
  const char* extension;
};

bool SplitDayName(const char* name, DayNameParts* parts) {
  const size_t length = ::strlen(name);
  const bool xls = length > 4 && ::strcmp(name + length - 4, ".xls") == 0;
  parts->extension = xls ? ".xls" : "";
  const int n = ::snprintf(parts->stem, sizeof parts->stem, "%.*s ", static_cast<int>(xls ? length - 4 : length), name);
  return n > 0 && static_cast<size_t>(n) + 10 + ::strlen(parts->extension) <= NAME_MAX;
}

// A day copy's date, "YYYY-MM-DD".
struct Day {
  char date[11];
};

// "<stem> YYYY-MM-DD<extension>": whether the entry is one, and its date.
bool IsDayCopy(const char* entry, const DayNameParts& parts, Day* day) {
  const size_t stem = ::strlen(parts.stem);
  if (::strlen(entry) != stem + 10 + ::strlen(parts.extension) || ::strncmp(entry, parts.stem, stem) != 0 ||
      ::strcmp(entry + stem + 10, parts.extension) != 0) {
    return false;
  }
  for (int i = 0; i < 10; ++i) {
    const char c = entry[stem + i];
    if ((i == 4 || i == 7) ? c != '-' : (c < '0' || c > '9')) return false;
    day->date[i] = c;
  }
  day->date[10] = '\0';
  return true;
}

// Removes all but the kKeptDays latest day copies: dates sort as their text does.
void DropOldDayCopies(int folder, const DayNameParts& parts) {
  KeepNewest<kKeptDays, Day>(
      folder, [&parts](const char* entry, Day* day) { return IsDayCopy(entry, parts, day); },
      [](const Day& a, const Day& b) { return ::strcmp(a.date, b.date) > 0; },
      [folder](const char* entry, const Day&) { ::unlinkat(folder, entry, 0); });
}

bool Publish(int folder, const char* name, const void* bytes, size_t size, mode_t mode, bool replace) {
  char temp[sizeof kTemporaryPrefix + kTemporaryLetters];
  const int fd = CreateTemporary(folder, temp, mode);
  if (fd < 0) return false;
  // The umask narrowed it: its mode is the caller's to choose.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes, size) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && (replace ? ::renameat(folder, temp, folder, name) == 0 : RenameNoReplace(folder, temp, name));
  if (!ok) {
    const int error = errno;
    ::unlinkat(folder, temp, 0);
    errno = error;
    return false;
  }
  ::fsync(folder);
  return true;
}

}  // namespace

const char* const kTooLarge = kTooLargeText.chars;

int OpenFolder(const char* path) {
  return ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int LockWithin(int folder, const Lock& lock) {
  // Read-only is enough for flock: a lock file another account made (root, say, in a run of its
  // own) stays usable.
  const int fd = ::openat(folder, lock.name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                          lock.mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // The umask narrowed a new lock file: its mode is the caller's to choose.
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != lock.mode) ::fchmod(fd, lock.mode);
  // Polled rather than blocked in flock, so that the wait has a bound.
  const long long deadline = MonotonicMilliseconds() + lock.milliseconds;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (MonotonicMilliseconds() >= deadline) {
      errno = EWOULDBLOCK;
      break;
    }
    const timespec pause{0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  CloseQuietly(fd);
  return -1;
}

Entry Inspect(int folder, const char* name, struct stat* st) {
  if (::fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Entry::kMissing : Entry::kError;
  }
  return S_ISREG(st->st_mode) ? Entry::kRegular : Entry::kOther;
}

bool Version::operator==(const Version& other) const {
  return type == other.type && device == other.device && inode == other.inode && size == other.size &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool Unchanged(int folder, const char* name, const Version& read) {
  struct stat st {};
  const Entry entry = Inspect(folder, name, &st);
  if (entry == Entry::kError) return false;
  return (entry == Entry::kMissing ? Version{} : VersionOf(st)) == read;
}

const char* Why(Found found) {
  switch (found) {
    case Found::kFile:
    case Found::kMissing:
    case Found::kBusy:
      break;
    case Found::kTooLarge:
      return kTooLarge;
    case Found::kNoMemory:
      return "there is not enough memory to read it";
    case Found::kUnreadable:
      return "it cannot be read";
    case Found::kStuck:
      return "something else than a file is in its place and cannot be moved aside";
  }
  return "";
}

Found ReadWorkbook(int folder, const char* name, const Lock& lock, Reading* reading) {
  reading->aside[0] = '\0';
  bool notAFile = false;
  Found found = ReadFile(folder, name, reading, &notAFile);
  if (!notAFile) return found;
  const int held = LockWithin(folder, lock);
  if (held < 0) return errno == EWOULDBLOCK ? Found::kBusy : Found::kStuck;
  found = ReadFile(folder, name, reading, &notAFile);
  if (notAFile && !MoveAside(folder, name, reading->aside, sizeof reading->aside)) found = Found::kStuck;
  CloseQuietly(held);
  return found;
}

ssize_t ReadUpTo(int fd, char* buffer, size_t capacity) {
  size_t total = 0;
  while (total < capacity) {
    const ssize_t n = ::read(fd, buffer + total, capacity - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    total += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool MoveAside(int folder, const char* name, char* aside, size_t capacity, AsideReason reason) {
  const char* suffix = AsideSuffix(reason);
  for (int n = 1; n <= 1000; ++n) {
    const int length = n == 1 ? ::snprintf(aside, capacity, "%s%s", name, suffix)
                              : ::snprintf(aside, capacity, "%s%s-%d", name, suffix, n);
    if (length < 0 || static_cast<size_t>(length) >= capacity) return false;
    if (RenameNoReplace(folder, name, aside)) {
      DropOldAsides(folder, name, aside);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool Replace(int folder, const char* name, const void* bytes, size_t size, mode_t mode) {
  return Publish(folder, name, bytes, size, mode, true);
}

bool CreateNew(int folder, const char* name, const void* bytes, size_t size, mode_t mode) {
  return Publish(folder, name, bytes, size, mode, false);
}

bool KeepDayCopy(int folder, const char* name, time_t now) {
  DayNameParts parts;
  tm local{};
  if (!SplitDayName(name, &parts) || ::localtime_r(&now, &local) == nullptr) return false;
  char copy[NAME_MAX + 1];
  const int length = ::snprintf(copy, sizeof copy, "%s%04d-%02d-%02d%s", parts.stem, local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, parts.extension);
  if (length < 0 || static_cast<size_t>(length) >= sizeof copy) return false;
  struct stat st {};
  if (::fstatat(folder, copy, &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  const Entry workbook = Inspect(folder, name, &st);
  if (workbook == Entry::kMissing || workbook == Entry::kOther) return true;
  // The entry itself: linkat never follows a link unless told to.
  if (workbook == Entry::kError || ::linkat(folder, name, folder, copy, 0) != 0) return false;
  DropOldDayCopies(folder, parts);
  return true;
}

bool IsTemporary(const char* name) {
  return ::strncmp(name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0 &&
         ::strlen(name) == sizeof kTemporaryPrefix - 1 + kTemporaryLetters;
}

mode_t AccountFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace workbook_io
