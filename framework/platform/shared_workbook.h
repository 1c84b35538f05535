#pragma once
// The installed package's shared data folder and the program that alone may write the workbook
// in it, and the program that reads a workbook for a session (UTF-8 paths).

#include <string>

namespace platform {

// False where none is compiled in: a build in the source tree, and the tests' start state.
bool GetSharedWorkbookWriter(std::string* folder, std::string* program);

// Installed beside the writer, or built in the source tree beside the program.
std::string WorkbookReaderProgram();

}  // namespace platform
