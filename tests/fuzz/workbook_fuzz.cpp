// Results workbooks as the reader meets them: the file read for the pupil's sheet, as an Open
// does, and read with the pupil's row added and written back, as a save does. A finished save's
// answer must be one the session takes, and what it wrote must read again as a workbook. The
// bytes also go to the session's check of a reader's answer and to the reader's check of a
// request, which must refuse or take them, never more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <xercesc/util/PlatformUtils.hpp>

#include "framework/workbook/workbook_reading.h"

using workbook_reading::Answer;
using workbook_reading::Outcome;
using workbook_reading::Request;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Held for the whole run, as the reader holds it for its one reading.
  static const bool initialized = (XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize(), true);
  (void)initialized;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const Request open{false, L"Pupil", {}, 0, 0, workbook_document::kMemoryCeiling};
  const Request save{true, L"Pupil", {{{u"String", u"Caption"}, {u"Number", u"5"}}}, size + 4096,
                     workbook_io::kMaxWorkbookBytes + 4096, workbook_document::kMemoryCeiling};
  (void)workbook_reading::Perform(open, input);
  const Answer saved = workbook_reading::Perform(save, input);
  if (saved.outcome == Outcome::kDone) {
    std::string message = workbook_reading::EncodeAnswer(saved) + saved.bytes;
    Answer taken;
    if (!workbook_reading::DecodeAnswer(&message, save, &taken) || taken.bytes != saved.bytes ||
        taken.rows.size() != saved.rows.size()) {
      std::abort();
    }
    if (workbook_reading::Perform(open, saved.bytes).outcome != Outcome::kDone) std::abort();
  }
  std::string message = input;
  Answer answer;
  (void)workbook_reading::DecodeAnswer(&message, save, &answer);
  message = input;
  Request request;
  (void)workbook_reading::DecodeRequest(&message, &request);
  return 0;
}
