#pragma once
// The workbook's file operations at the level of the C library, so that the small program that
// writes the shared workbook does exactly what the program does in an account's own folder and
// needs nothing else: this is all the writer shares with the program. Names are taken relative to
// an open folder; nothing here follows a link or waits on anything without a bound, and nothing is
// read but a regular file (the lock file is opened first and refused after when it is not one).

#include <limits.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace workbook_io {

// How long a write waits for another session's write to end.
inline constexpr int kLockMilliseconds = 5000;

// How long a run of the shared folder's writer lasts at most: longer than a whole save, so that
// its end never cuts one short.
inline constexpr unsigned kWriterLifetimeSeconds = 120;

// The largest workbook read or written; anything larger is left alone. (packaging/CMakeLists.txt
// reads the number on this line.)
inline constexpr size_t kMaxWorkbookBytes = 56u << 20;

// "it is larger than <the bound> MB".
extern const char* const kTooLarge;

// Entries moved aside kept at most: each may be as large as a workbook, so that moving one aside
// after another never fills the disk. (packaging/CMakeLists.txt reads the number on this line.)
inline constexpr int kKeptAside = 20;

// The folder, opened for the *at calls below; -1 when it is not a folder (a link is not
// followed).
int OpenFolder(const char* path);

// The lock file guarding a folder's workbook, made with exactly `mode` when missing; a holder
// is waited for at most `milliseconds`.
struct Lock {
  const char* name;
  mode_t mode;
  int milliseconds;
};

// Takes the lock; returns the descriptor that holds it (closing it unlocks), or -1 with errno
// EWOULDBLOCK when it stayed taken.
int LockWithin(int folder, const Lock& lock);

enum class Entry { kRegular, kMissing, kOther, kError };

// What is at the name in the folder, without following a link (kOther: a link, a FIFO, a
// device, a socket or a folder).
Entry Inspect(int folder, const char* name, struct stat* st);

// What was at a name when it was looked at; nothing there is a version too.
struct Version {
  mode_t type = 0;  // the S_IFMT bits; 0 when nothing was there
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{}, modified{};
  bool operator==(const Version& other) const;
};

// Whether the entry at the name is still the version read; false too when it cannot be looked at.
bool Unchanged(int folder, const char* name, const Version& read);

enum class Found {
  kFile,        // a regular file, read whole
  kMissing,     // nothing there (anything else was first moved aside)
  kTooLarge,    // larger than kMaxWorkbookBytes, before or while it was read: left as it is
  kNoMemory,    // no memory for its bytes: left as it is
  kUnreadable,  // it cannot be looked at, opened or read (errno says why)
  kBusy,        // something else than a file is there, and the lock stayed taken
  kStuck,       // something else than a file is there and cannot be moved aside (errno)
};

// Why the workbook is left as it is (kTooLarge, kNoMemory, kUnreadable, kStuck): "it ...".
const char* Why(Found found);

// Storage for `capacity` bytes keeping the first ones already stored, as realloc does; null when
// there is no memory for them.
using Grow = char* (*)(void* storage, size_t capacity);

struct Reading {
  Reading(Grow grow, void* storage) : grow(grow), storage(storage) {}
  Grow grow;
  void* storage;
  size_t size = 0;                 // the bytes read into the storage
  Version version;                 // what the bytes are, or what was missing
  char aside[NAME_MAX + 1] = "";  // the name something else than a file was moved aside to
};

// Reads the workbook at the name without the lock: a regular file, never through a link, without
// blocking on a FIFO, never more than kMaxWorkbookBytes (checked before anything is allocated and
// again as it is read, as the file may grow meanwhile). Anything else at the name is moved aside
// under the lock, looked at again under it.
Found ReadWorkbook(int folder, const char* name, const Lock& lock, Reading* reading);

// Reads until the end of the file or until `capacity` bytes are in the buffer. The byte count,
// or -1 on an error.
ssize_t ReadUpTo(int fd, char* buffer, size_t capacity);

bool WriteAll(int fd, const void* bytes, size_t size);

// Why a workbook is moved aside, which its new name says: it was none of this program's, or it
// was full (this session's rows would have taken it past kMaxWorkbookBytes).
enum class AsideReason { kDamaged, kFull };

// Under the lock: renames the entry (whatever it is: it is not followed) to an unused name beside
// it, "<name>.damaged", "<name>.damaged-2", ... (or "<name>.full", ...), never replacing an
// existing entry, and keeps the newest kKeptAside entries moved aside, of either reason (by change
// time, then name; this one always): older ones are removed, a folder only when empty. True with
// the new name in `aside` (`capacity` bytes).
bool MoveAside(int folder, const char* name, char* aside, size_t capacity,
               AsideReason reason = AsideReason::kDamaged);

// Writes the bytes to a new temporary file in the folder, with exactly `mode`, flushes it to the
// disk, renames it over the name and flushes the folder, so the name holds either its old or its
// new content at any moment. On failure the name is unchanged, no temporary file stays behind,
// and errno says why.
bool Replace(int folder, const char* name, const void* bytes, size_t size, mode_t mode);

// Like Replace, but only where nothing is at the name yet: an existing entry is never replaced
// (false, nothing written).
bool CreateNew(int folder, const char* name, const void* bytes, size_t size, mode_t mode);

// Under the lock, before the first change of the day `now` falls on (by the local clock): the
// workbook as it is, a regular file, gets a second name that shows the day, "<name without .xls>
// YYYY-MM-DD.xls" (a hard link: no copy is made, and the next change replaces the workbook's own
// name only). Only the newest kKeptDays such names are kept, one a day; they are neither files
// moved aside nor temporary ones. True when the day's copy is there, or there is no workbook.
bool KeepDayCopy(int folder, const char* name, time_t now);

// Day copies kept at most.
inline constexpr int kKeptDays = 7;

// Whether the name is one Replace gives its temporary files (left behind only by a killed process).
bool IsTemporary(const char* name);

// The permission bits 0666 & ~umask, for a file the account makes in its own folders.
mode_t AccountFileMode();

}  // namespace workbook_io
