/*
 * Decides where the results workbook lives and reports what happens to it on standard error. The
 * path is the common application-data folder's VELT subfolder, or just the caption relative to the
 * current folder when that folder cannot be had. Open and save calls are wrapped so that any
 * moving aside during them prints one line. When saving to the workbook's own file fails, up to
 * five timestamped backup names are tried, first in the current folder and then in the home
 * folder.
 */
#include "shell/results_file.h"

#include <cstdio>

#include "framework/platform/folders.h"
#include "framework/platform/utf.h"
#include "framework/workbook/statistics_workbook.h"
#include "framework/workbook/workbook_io.h"

std::wstring ResultsBookPath(const std::wstring& caption) {
  std::wstring folder;
  if (platform::GetCommonAppDataFolder(&folder)) {
    const std::wstring velt = folder + L"/VELT";
    // When the common folder is unknown or VELT can neither be found nor made, folder is empty and
    // the result is a relative "<caption>.xls".
    if (platform::DirectoryExists(velt) || platform::CreateDirectory(velt)) {
      folder = velt + L"/";
    } else {
      folder.clear();
    }
  }
  return folder + caption + L".xls";
}

std::wstring BackupFileName(const std::wstring& caption, std::time_t moment, int attempt) {
  std::tm local{};
  localtime_r(&moment, &local);
  wchar_t stamp[64];
  // A zero-padded local year-month-day hour-minute-second, so names taken in the same second
  // collide.
  std::swprintf(stamp, 64, L"%04d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  std::wstring name = caption + L" (резервная копия " + stamp + L")";
  // Attempt 1 has no suffix and attempt 2 adds " 2" before ".xls", which separates names made in
  // the same second.
  if (attempt > 1) name += L" " + std::to_wstring(attempt);
  return name + L".xls";
}

namespace {

// One line for each time the workbook's own file was moved aside while `step` ran.
template <typename Step>
auto SayingMovedAside(IMStatisticsWorkbook* workbook, Step step) {
  const int before = workbook->GetMovedAsideCount();
  const auto result = step();
  // Only whether the count changed is compared: one line is printed however many moves happened,
  // naming the last path moved aside.
  if (workbook->GetMovedAsideCount() != before) {
    const std::string path = platform::ToUtf8(workbook->GetPath()), aside = platform::ToUtf8(workbook->GetMovedAsidePath());
    if (workbook->GetMovedAsideFull()) {
      std::fprintf(stderr, "%s was full (with this session's rows it would pass %zu MB); it was kept as %s and a new one begun\n",
                   path.c_str(), workbook_io::kMaxWorkbookBytes >> 20, aside.c_str());
    } else {
      std::fprintf(stderr, "%s was no workbook this program can read; it was moved aside to %s\n", path.c_str(),
                   aside.c_str());
    }
  }
  return result;
}

}  // namespace

void OpenResults(IMStatisticsWorkbook* workbook, const std::wstring& caption, const std::wstring& pupil) {
  SayingMovedAside(workbook, [&] {
    workbook->Open(ResultsBookPath(caption), pupil);
    // Open gives no result here, so true stands in for SayingMovedAside's return value.
    return true;
  });
}

bool SaveResultsCopy(IMStatisticsWorkbook* workbook, const std::wstring& path) {
  return SayingMovedAside(workbook, [&] { return workbook->Save(path); });
}

bool KeepResults(IMStatisticsWorkbook* workbook, const std::wstring& caption) {
  // The backup is tried only when saving to the workbook's own file fails.
  return SayingMovedAside(workbook, [&] { return workbook->Save(L""); }) || KeepBackup(workbook, caption);
}

bool KeepBackup(IMStatisticsWorkbook* workbook, const std::wstring& caption) {
  const std::string own = platform::ToUtf8(workbook->GetPath());
  // Empty when the workbook recorded no failure, so the message then carries no parenthesis.
  const std::string why = workbook->GetSaveFailure().empty() ? "" : " (" + workbook->GetSaveFailure() + ")";
  const std::time_t now = std::time(nullptr);
  std::wstring folders[2];
  // Both folders are looked up first so the final message can name them; the current folder is
  // tried before the home folder, at most ten saves in all.
  const bool named[2] = {platform::GetCurrentFolder(&folders[0]), platform::GetHomeFolder(&folders[1])};
  for (int f = 0; f < 2; ++f) {
    if (!named[f]) continue;
    // A few names in case one is taken; a folder that takes no file at all fails them all.
    for (int attempt = 1; attempt <= 5; ++attempt) {
      const std::wstring backup = folders[f] + L"/" + BackupFileName(caption, now, attempt);
      if (workbook->SaveToNewFile(backup)) {
        std::fprintf(stderr, "The results could not be written to %s%s; they were saved to %s\n", own.c_str(),
                     why.c_str(), platform::ToUtf8(backup).c_str());
        return true;
      }
    }
  }
  // A folder that could not be found is named by generic words instead.
  std::fprintf(stderr, "The results could not be written to %s%s nor to a backup file in %s or %s; this session's rows are lost\n",
               own.c_str(), why.c_str(), named[0] ? platform::ToUtf8(folders[0]).c_str() : "the current folder",
               named[1] ? platform::ToUtf8(folders[1]).c_str() : "the home folder");
  return false;
}
