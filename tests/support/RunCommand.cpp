/*
 * Collects a command's output through a pipe, reading to the end before pclose waits for the exit
 * status.
 */
#include "support/RunCommand.h"

#include <cstdio>

namespace Vyr::Test {

bool RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    for (int c; pipe && (c = std::fgetc(pipe)) != EOF;) {
        output += static_cast<char>(c);
    }
    return pipe && pclose(pipe) == 0;
}

} // namespace Vyr::Test
