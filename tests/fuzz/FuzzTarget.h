#pragma once

// A fuzz target is one source file that defines `ReadInput` and `Seeds`; see CMakeLists.txt.

#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Fuzz {

/// Gives untrusted bytes to a reader. It may refuse them, but must not crash, leak, hang or allocate without
/// bound. The system's errors and warnings are discarded.
void ReadInput(std::string_view input);

/// Valid inputs for the fuzzer to start from.
std::vector<std::string> Seeds();

/// The name of a file that holds `input`, until the next call.
std::wstring AsFile(std::string_view input);

/// Calls `ReadInput` with the system's messages silenced.
void Run(std::string_view input);

} // namespace Vyr::Fuzz
