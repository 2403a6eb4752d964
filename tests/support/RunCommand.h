#pragma once

#include <string>

namespace Vyr::Test {

/// Runs a shell command with its errors joined to its output, which is added to `output`; false when the
/// command cannot start or exits with anything but 0.
bool RunCommand(const std::string& command, std::string& output);

} // namespace Vyr::Test
