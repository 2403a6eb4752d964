#pragma once

#include "vyr/objects/KString.h"
#include "vyr/objects/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Vyr::Test {

/// A folder of a test's own, which goes with everything in it.
class ScratchFolder {
public:
    ScratchFolder() : mPath(std::filesystem::temp_directory_path() / "vyr-test-XXXXXX") {
        mkdtemp(mPath.data());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { std::filesystem::remove_all(mPath); }

    const std::string& Root() const { return mPath; }

    Objects::KString Path(std::string_view name) const {
        return Objects::ToWide(mPath + '/' + std::string(name));
    }

    /// Makes the folders on the way, and answers the file's full name.
    Objects::KString Write(std::string_view name, std::string_view contents) const {
        std::filesystem::create_directories((std::filesystem::path(mPath) / name).parent_path());
        std::ofstream(Objects::ToUtf8(Path(name)), std::ios::binary) << contents;
        return Path(name);
    }

    std::string Read(std::string_view name) const {
        std::ifstream file(Objects::ToUtf8(Path(name)), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    /// Runs a shell command in the folder and answers what it printed. A failure fails the test.
    std::string Run(const std::string& command) const {
        const int status = std::system(("cd '" + mPath + "' && { " + command + "; } > output 2>&1").c_str());
        EXPECT_EQ(status, 0) << command << '\n' << Read("output");
        return Read("output");
    }

private:
    std::string mPath;
};

} // namespace Vyr::Test
