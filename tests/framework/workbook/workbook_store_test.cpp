// The account's own workbook saved by sessions that overlap: none waits for another's reading,
// and none writes over what another saved after it read.

#include "framework/workbook/workbook_store.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/workbook/workbook_io.h"
#include "framework/workbook/workbook_reader.h"

namespace {

using workbook_store::Status;

TEST(LocalStoreTest, AWorkbookAnotherSessionChangedSinceItWasReadIsLeftAsItIs) {
  workbook_test::ScratchFolder folder;
  const std::filesystem::path path = folder / "stats.xls";
  const auto first = workbook_store::LocalStore(path.string(), 0), second = workbook_store::LocalStore(path.string(), 0);
  std::string bytes, aside, why;
  // Nothing there when read, a file there at the commit.
  ASSERT_EQ(first->Read(&bytes, &aside, &why), Status::kMissing) << why;
  ASSERT_EQ(second->Read(&bytes, &aside, &why), Status::kMissing) << why;
  ASSERT_EQ(second->Commit("second", &why), Status::kDone) << why;
  EXPECT_EQ(first->Commit("first", &why), Status::kChanged);
  EXPECT_EQ(workbook_test::ReadBytes(path), "second");
  // Replaced before the move aside.
  ASSERT_EQ(first->Read(&bytes, &aside, &why), Status::kRead) << why;
  ASSERT_EQ(second->Read(&bytes, &aside, &why), Status::kRead) << why;
  ASSERT_EQ(second->Commit("third", &why), Status::kDone) << why;
  EXPECT_EQ(first->MoveAside(&aside, &why), Status::kChanged);
  EXPECT_FALSE(std::filesystem::exists(folder / "stats.xls.damaged"));
  // Another session's write under way: reading goes on, the commit waits no longer than its bound.
  const int open = workbook_io::OpenFolder(folder.path().c_str());
  const int held = workbook_io::LockWithin(open, {"stats.xls.lock", 0600, 0});
  ASSERT_GE(held, 0);
  ASSERT_EQ(first->Read(&bytes, &aside, &why), Status::kRead) << why;
  EXPECT_EQ(first->Commit("fourth", &why), Status::kBusy);
  EXPECT_EQ(workbook_test::ReadBytes(path), "third");
  ::close(held);
  ::close(open);
}

// Yesterday's workbook stays, whatever is written today: the day's first change keeps the
// workbook as it was under the day's name, later ones that day keep nothing, and a week of such
// days is kept.
TEST(WorkbookIoTest, TheDaysFirstChangeKeepsTheWorkbookAsItWasForAWeek) {
  workbook_test::ScratchFolder folder;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const int dir = workbook_io::OpenFolder(folder.path().c_str());
  ASSERT_GE(dir, 0);
  constexpr time_t kDay = 24 * 60 * 60, kFirst = 1765540800;  // 2025-12-12 12:00 UTC
  for (int day = 0; day < 10; ++day) {
    for (int change = 0; change < 3; ++change) {
      ASSERT_TRUE(workbook_io::KeepDayCopy(dir, "stats.xls", kFirst + day * kDay + change * 3600));
      const std::string content = std::to_string(day) + "." + std::to_string(change);
      ASSERT_TRUE(workbook_io::Replace(dir, "stats.xls", content.data(), content.size(), 0644));
    }
  }
  ::close(dir);
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name != "stats.xls") kept.push_back(name + " " + workbook_test::ReadBytes(entry.path()));
  }
  std::sort(kept.begin(), kept.end());
  // Day 0 had no workbook before its first change; days 1 and 2 are past the week.
  EXPECT_EQ(kept, (std::vector<std::string>{"stats 2025-12-15.xls 2.2", "stats 2025-12-16.xls 3.2",
                                             "stats 2025-12-17.xls 4.2", "stats 2025-12-18.xls 5.2",
                                             "stats 2025-12-19.xls 6.2", "stats 2025-12-20.xls 7.2",
                                             "stats 2025-12-21.xls 8.2"}));
}

}  // namespace
