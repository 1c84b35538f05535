#pragma once
// One reading of a workbook: the bytes parsed by a parser with bounds on what a parse may cost
// (no document type, the nesting, the distinct names, the attributes of an element, and the
// memory, counted as it is really taken), the pupil's sheet found or made in the document, and
// the document written back to bytes. Whatever goes wrong ends as an Outcome; nothing is thrown.
// These bounds keep the cost of this program's own files predictable; what keeps a session safe
// from any file is that reading one runs in a process of its own (reader_process.h).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "framework/workbook/workbook_io.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
XERCES_CPP_NAMESPACE_END

class CappedMemory;

namespace workbook_document {

// A cell as the sheet holds it: its Data's type and text.
struct Cell {
  std::u16string type, text;
};
// A row's cells; an empty row has none.
using Row = std::vector<Cell>;

// What reading or writing one workbook may cost in memory, counted as the allocator takes it:
// the file's bytes, the parsed document, the copies made from it and the bytes written back.
// This program's own workbooks cost at most kMemoryPerByte bytes for each byte of the file
// (bench/workbook_bench), so its largest one fits; a file that needs more is no workbook of its
// own, however it is made, and is moved aside.
inline constexpr size_t kMemoryPerByte = 15;
inline constexpr size_t kMemoryCeiling = kMemoryPerByte * workbook_io::kMaxWorkbookBytes;

// This program's own workbooks use a few dozen element and attribute names, and one more for
// each pupil whose sheet name is not the typed name (an owner record); spreadsheet programs
// writing them back add a few hundred, and at most a handful of attributes to an element. A file
// past either bound is no workbook of ours. The XML library's name pool never grows past its 257
// buckets: this many names keep it at 16 a bucket on average, so that names of any file but a
// shaped one stay well within name_check::kMaxNamesInABucket. The first pass (name_check.h)
// holds a file to these bounds and the nesting's.
inline constexpr size_t kMaxDistinctNames = 4096;
inline constexpr size_t kMaxAttributes = 64;

// Far deeper than a workbook's cells (six levels down). Saving a document walks it with one
// call per level, so a document nested deeper than the stack allows could be read but never
// saved.
inline constexpr int kMaxNesting = 256;

enum class Outcome : unsigned char {
  kDone,
  kNotOurs,      // not one of this program's workbooks: a bound passed, damaged, or not a Workbook
  kOutOfMemory,  // the machine ran out below the ceiling, which says nothing about the file
  kTooLarge,     // written, it would pass the limit given
  // Only where the reading ran in a process of its own:
  kOverTime,  // the caller's deadline came before the reading's end, which says nothing about the file
  kNoReader,  // the reading could not be run, or its process ended another way than its bounds end it
};

// The empty workbook's size.
size_t TemplateSize();

// The empty workbook with one sheet of the rows, written without the XML library, whose document
// takes far more memory than the rows: for when little memory is left.
std::string PlainSheetBytes(const std::u16string& name, const std::vector<Row>& rows);

// A workbook as one reading of it parsed it, with the pupil's sheet found or made in it, in
// memory of its own with the ceiling.
class Document {
 public:
  explicit Document(size_t ceiling);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  // Parses the bytes (let go as soon as they are parsed), finds or makes the pupil's sheet and
  // appends the rows.
  Outcome Load(std::string bytes, const char* systemId, const std::wstring& pupil, const std::vector<Row>& rows);

  // The empty workbook with the pupil's sheet and the rows: under a name of its own when `name`
  // is given.
  Outcome LoadTemplate(const std::wstring& pupil, const std::vector<Row>& rows, const std::u16string* name = nullptr);

  // The document as the bytes of a file, within the ceiling and no longer than `limit`; room for
  // `expected` bytes is made at once, so that they are not copied as they grow.
  Outcome Write(std::string* bytes, size_t expected, size_t limit);

  // The pupil's sheet: its name, whether it has a table, and its rows' cells.
  const std::u16string& SheetName() const { return sheetName_; }
  bool SheetHasTable() const { return hasTable_; }
  std::vector<Row> TakeSheetRows() { return std::move(rows_); }

  // Gives the memory back, to the system too: a session keeps none of the workbook.
  void Release();

 private:
  template <typename Work>
  Outcome Guarded(Work step);
  bool Parse(std::string_view bytes, const char* systemId);
  void Select(const std::wstring& pupil);
  void ReadSheet();

  size_t ceiling_;
  std::unique_ptr<CappedMemory> memory_;
  XERCES_CPP_NAMESPACE::DOMDocument* document_ = nullptr;
  XERCES_CPP_NAMESPACE::DOMElement* sheet_ = nullptr;
  std::u16string sheetName_;
  std::vector<Row> rows_;
  bool hasTable_ = false;
};

}  // namespace workbook_document
