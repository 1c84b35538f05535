#pragma once
// One reading of the workbook's file, as the session asks for it and the reader program
// (reader/workbook_reader.cpp) answers it: what is sent each way, and the work itself. A message
// is its fields, then the file's or the written workbook's bytes; each side checks what it
// receives as it checks any input (no count is taken for more than the bytes that follow).

#include <cstddef>
#include <string>
#include <vector>

#include "framework/workbook/workbook_document.h"

namespace workbook_reading {

using workbook_document::Outcome;
using workbook_document::Row;

struct Request {
  // The workbook written back too (a save), or only the pupil's sheet read (an Open).
  bool write = false;
  std::wstring pupil;
  // Added to the pupil's sheet.
  std::vector<Row> rows;
  // The written workbook: room made for `expected` bytes, no more than `limit`.
  size_t expected = 0, limit = 0;
  size_t ceiling = workbook_document::kMemoryCeiling;
};

struct Answer {
  Outcome outcome = Outcome::kNoReader;
  // The pupil's sheet, found or made, with the rows added.
  std::u16string sheetName;
  bool hasTable = false;
  std::vector<Row> rows;
  // The workbook written back, when asked for.
  std::string bytes;
};

// The work on the file's bytes.
Answer Perform(const Request& request, std::string bytes);
// The same on the empty workbook, the sheet named `name` when given.
Answer FromTemplate(const Request& request, const std::u16string* name = nullptr);

// The request's fields; `size` bytes of the file follow.
std::string EncodeRequest(const Request& request, size_t size);
// Takes the fields off the front of the message, leaving the file's bytes; false when it is none.
bool DecodeRequest(std::string* message, Request* request);

// The answer's fields; its bytes follow.
std::string EncodeAnswer(const Answer& answer);
// Takes the fields off the front of the message, moving the rest into answer->bytes; false when
// it is none, or not one the reader gives for the request.
bool DecodeAnswer(std::string* message, const Request& request, Answer* answer);

}  // namespace workbook_reading
