#include "framework/workbook/name_check.h"

#include <gtest/gtest.h>
#include <xercesc/util/XMLString.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/workbook/workbook_reader.h"

namespace {

// `count` names "<prefix><n>" that fall into one bucket of a table of `buckets`, in the XML
// library's own hash, none in the bucket of the elements around them.
std::vector<std::string> SharingNames(const char* prefix, size_t buckets, size_t count) {
  const auto bucket = [buckets](const std::string& name) {
    return XERCES_CPP_NAMESPACE::XMLString::hash(std::u16string(name.begin(), name.end()).c_str(), buckets);
  };
  const size_t taken[] = {bucket("Workbook"), bucket("a")};
  size_t target = 0;
  while (target == taken[0] || target == taken[1]) ++target;
  std::vector<std::string> names;
  for (size_t n = 0; names.size() < count; ++n) {
    const std::string name = prefix + std::to_string(n);
    if (bucket(name) == target) names.push_back(name);
  }
  return names;
}

// A bucket may hold the limit, never one more: the name pool (attributes of elements of their
// own), the undeclared-element pool at 119 buckets (element names, after the root), the
// duplicate-attribute check at 57 buckets (one element's attributes).
TEST(NameCheckTest, ABucketCrowdedPastTheLimitRefusesTheFile) {
  for (const size_t count : {name_check::kMaxNamesInABucket, name_check::kMaxNamesInABucket + 1}) {
    const bool passes = count == name_check::kMaxNamesInABucket;
    std::string pool = "<Workbook>", elements = "<Workbook>", attributes = "<Workbook><a";
    for (const std::string& name : SharingNames("p", 257, count)) pool += "<a " + name + "=''/>";
    for (const std::string& name : SharingNames("e", 119, count)) elements += "<" + name + "/>";
    for (const std::string& name : SharingNames("r", 57, count)) attributes += " " + name + "=''";
    EXPECT_EQ(name_check::Passes(pool + "</Workbook>"), passes) << count;
    EXPECT_EQ(name_check::Passes(elements + "</Workbook>"), passes) << count;
    EXPECT_EQ(name_check::Passes(attributes + "/></Workbook>"), passes) << count;
  }
}

// This program's own workbook passes; in an encoding where a byte may start a longer character
// it is not read (a one-byte encoding is read: statistics_workbook_test).
TEST(NameCheckTest, OurWorkbookPassesButNotInAMultiByteEncoding) {
  std::string golden = workbook_test::ReadBytes(std::filesystem::path(__FILE__).parent_path() / "data/one_sheet.xls");
  EXPECT_TRUE(name_check::Passes(golden));
  golden.replace(golden.find("UTF-8"), 5, "Shift_JIS");
  EXPECT_FALSE(name_check::Passes(golden));
}

// A start tag may be as long as the bound, with '>' and quotes in its values among comments,
// sections and instructions that hold them too; a unit longer refuses the file, in UTF-16 too,
// which may not go on in bytes.
TEST(NameCheckTest, AStartTagPastTheBoundRefusesTheFile) {
  const auto utf16 = [](const std::string& text) {
    std::string units;
    for (const char c : text) units += {c, '\0'};
    return units;
  };
  for (const size_t length : {name_check::kMaxStartTag, name_check::kMaxStartTag + 1}) {
    const std::string values = "<a b='\">' c=\"'>\"", filler(name_check::kMaxStartTag, '>');
    const std::string file = "<?xml version='1.0'?><!--" + filler + "'--><Workbook><![CDATA[\"" + filler + "]]><?i '>?>" +
                             values + std::string(length - values.size() - 2, ' ') + "/></Workbook>";
    EXPECT_EQ(name_check::Passes(file), length == name_check::kMaxStartTag) << length;
    EXPECT_EQ(name_check::Passes(utf16(file)), length == name_check::kMaxStartTag) << length;
  }
  EXPECT_FALSE(name_check::Passes(utf16("<?xml version='1.0' encoding='KOI8-R'?>") + "<Workbook/>"));
}

}  // namespace
