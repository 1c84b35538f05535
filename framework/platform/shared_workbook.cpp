/*
 * Hands on the backend's compiled-in shared folder and workbook programs; a writer counts only
 * when both folder and program are named.
 */
#include "framework/platform/shared_workbook.h"

#include "framework/platform/backend.h"

namespace platform {

bool GetSharedWorkbookWriter(std::string* folder, std::string* program) {
  *folder = backend::SharedDataFolder();
  *program = backend::WorkbookWriterProgram();
  return !folder->empty() && !program->empty();
}

std::string WorkbookReaderProgram() { return backend::WorkbookReaderProgram(); }

}  // namespace platform
