/*
 * Defines the messages between the session and the reader program and the work the reader does.
 * Encoder lays fields down raw, in this machine's layout: fixed 8-byte numbers, one-byte flags,
 * texts as a count then their units, rows as counts then cells. Decoder takes them back off the
 * front of a view and refuses any count larger than the bytes left could hold. A request travels
 * as EncodeRequest's fields then the file's bytes, is split by DecodeRequest, runs through Perform
 * or FromTemplate and Finish, and comes back as EncodeAnswer's fields plus the written bytes,
 * which DecodeAnswer checks against the request.
 */
#include "framework/workbook/workbook_reading.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace workbook_reading {
namespace {

using workbook_document::Cell;
using workbook_document::Document;

// The pupil's name is sent as wchar_t units and decoded into a std::wstring, so both ends must use
// the same unit width.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "a pupil's name goes as it is held: whole characters");

// Fields as this machine holds them: both ends are programs of this build.
class Encoder {
 public:
  // Every count and size goes out as 8 bytes whatever size_t is, so the field layout does not
  // depend on it.
  void Number(uint64_t value) { Raw(&value, sizeof value); }
  void Flag(bool value) { out_.push_back(value ? '\1' : '\0'); }
  template <typename Char>
  void Text(std::basic_string_view<Char> text) {
    // The count is in characters, not bytes: u"ab" goes out as the 8-byte number 2 followed by 4
    // bytes.
    Number(text.size());
    Raw(text.data(), text.size() * sizeof(Char));
  }
  void Rows(const std::vector<Row>& rows) {
    Number(rows.size());
    for (const Row& row : rows) {
      Number(row.size());
      for (const Cell& cell : row) {
        Text<char16_t>(cell.type);
        Text<char16_t>(cell.text);
      }
    }
  }
  std::string Take() { return std::move(out_); }

 private:
  void Raw(const void* bytes, size_t size) { out_.append(static_cast<const char*>(bytes), size); }
  std::string out_;
};

class Decoder {
 public:
  explicit Decoder(std::string_view in) : in_(in) {}

  bool Number(uint64_t* value) { return Raw(value, sizeof *value); }
  bool Flag(bool* value) {
    if (in_.empty() || static_cast<unsigned char>(in_[0]) > 1) return false;
    *value = in_[0] == '\1';
    in_.remove_prefix(1);
    return true;
  }
  template <typename Char>
  bool Text(std::basic_string<Char>* text) {
    uint64_t size = 0;
    // The count is bounded before resize, so a forged count never allocates more than the bytes
    // left; dividing avoids overflowing size * sizeof(Char). With 7 bytes left, a char16_t text
    // may claim at most 3 characters.
    if (!Number(&size) || size > in_.size() / sizeof(Char)) return false;
    text->resize(size);
    return Raw(text->data(), size * sizeof(Char));
  }
  bool Rows(std::vector<Row>* rows) {
    uint64_t count = 0;
    // Each row takes at least its count, each cell two: no count is believed past what follows.
    if (!Number(&count) || count > in_.size() / sizeof count) return false;
    rows->resize(count);
    for (Row& row : *rows) {
      uint64_t cells = 0;
      // A cell holds two texts, each at least an 8-byte count, so with 48 bytes left a row may
      // claim at most 3 cells.
      if (!Number(&cells) || cells > in_.size() / (2 * sizeof cells)) return false;
      row.resize(cells);
      for (Cell& cell : row) {
        if (!Text(&cell.type) || !Text(&cell.text)) return false;
      }
    }
    return true;
  }
  // `whole` must be the view this decoder was built on, or the difference is meaningless.
  size_t Used(std::string_view whole) const { return whole.size() - in_.size(); }
  size_t Left() const { return in_.size(); }

 private:
  bool Raw(void* out, size_t size) {
    if (size > in_.size()) return false;
    std::memcpy(out, in_.data(), size);
    in_.remove_prefix(size);
    return true;
  }
  std::string_view in_;
};

// Writing happens only after a successful load and only when asked for; any outcome other than
// kDone returns before the sheet fields are filled, so those stay empty.
Answer Finish(Document& document, Outcome outcome, const Request& request) {
  Answer answer;
  answer.outcome = outcome;
  if (answer.outcome == Outcome::kDone && request.write) {
    answer.outcome = document.Write(&answer.bytes, request.expected, request.limit);
  }
  if (answer.outcome != Outcome::kDone) return answer;
  answer.sheetName = document.SheetName();
  answer.hasTable = document.SheetHasTable();
  answer.rows = document.TakeSheetRows();
  return answer;
}

}  // namespace

Answer Perform(const Request& request, std::string bytes) {
  Document document(request.ceiling);
  const Outcome outcome = document.Load(std::move(bytes), "workbook", request.pupil, request.rows);
  return Finish(document, outcome, request);
}

Answer FromTemplate(const Request& request, const std::u16string* name) {
  Document document(request.ceiling);
  const Outcome outcome = document.LoadTemplate(request.pupil, request.rows, name);
  return Finish(document, outcome, request);
}

// The field order here must match DecodeRequest's exactly. The size comes last so the decoder can
// demand that exactly that many bytes follow the fields.
std::string EncodeRequest(const Request& request, size_t size) {
  Encoder out;
  out.Flag(request.write);
  out.Text<wchar_t>(request.pupil);
  out.Rows(request.rows);
  out.Number(request.expected);
  out.Number(request.limit);
  out.Number(request.ceiling);
  out.Number(size);
  return out.Take();
}

// The sizes are decoded into uint64_t and then assigned to the size_t fields. On false, *request
// may already be partly filled.
bool DecodeRequest(std::string* message, Request* request) {
  Decoder in(*message);
  uint64_t expected = 0, limit = 0, ceiling = 0, size = 0;
  if (!in.Flag(&request->write) || !in.Text(&request->pupil) || !in.Rows(&request->rows) || !in.Number(&expected) ||
      !in.Number(&limit) || !in.Number(&ceiling) || !in.Number(&size) || size != in.Left()) {
    return false;
  }
  request->expected = expected;
  request->limit = limit;
  request->ceiling = ceiling;
  // Only the file's bytes remain in the message, so the same string can be handed on as the
  // workbook without copying.
  message->erase(0, in.Used(*message));
  return true;
}

std::string EncodeAnswer(const Answer& answer) {
  Encoder out;
  // The outcome goes out as its underlying number; DecodeAnswer accepts only four of its values.
  out.Number(static_cast<uint64_t>(answer.outcome));
  out.Text<char16_t>(answer.sheetName);
  out.Flag(answer.hasTable);
  out.Rows(answer.rows);
  out.Number(answer.bytes.size());
  return out.Take();
}

bool DecodeAnswer(std::string* message, const Request& request, Answer* answer) {
  Decoder in(*message);
  uint64_t outcome = 0, size = 0;
  if (!in.Number(&outcome) || !in.Text(&answer->sheetName) || !in.Flag(&answer->hasTable) ||
      !in.Rows(&answer->rows) || !in.Number(&size) || size != in.Left()) {
    return false;
  }
  // What the reader itself can say; and a finished reading has the sheet, and the workbook when
  // asked for, within its limit.
  switch (static_cast<Outcome>(outcome)) {
    case Outcome::kDone:
      // For a save with limit 1000, a size of 0 or 1200 is refused and 800 accepted; for an Open,
      // any trailing byte is refused.
      if (answer->sheetName.empty() || (request.write ? size == 0 || size > request.limit : size != 0)) return false;
      break;
    case Outcome::kNotOurs:
    case Outcome::kOutOfMemory:
    case Outcome::kTooLarge:
      // These outcomes carry no sheet, rows or bytes.
      if (!answer->sheetName.empty() || !answer->rows.empty() || size != 0) return false;
      break;
    default:
      return false;
  }
  answer->outcome = static_cast<Outcome>(outcome);
  message->erase(0, in.Used(*message));
  // The rest of the message is moved in whole after the fields are erased, so the written workbook
  // is never copied.
  answer->bytes = std::move(*message);
  return true;
}

}  // namespace workbook_reading
