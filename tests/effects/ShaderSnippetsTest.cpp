/*
 * Compares the snippets that ShaderSnippet answers by name with the files of the shared shader
 * folder, read from disk at run time. They must agree exactly, except that an include directive is
 * replaced by the text of the file it names.
 */
#include "vyr/effects/ShaderSnippets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Vyr::Test {
namespace {

using Devices::ShaderSnippet;

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that cannot
// be opened gives an empty text.
std::string FileText(const std::string& name) {
    std::ifstream file(std::filesystem::path(VYR_SHARED_SHADERS) / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each file of the shared folder is a snippet under its own name, as it stands but for its includes.
TEST(ShaderSnippets, EachSharedFileIsOneByItsName) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VYR_SHARED_SHADERS)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string text = FileText(name);
        if (text.find("#include") == std::string::npos) {
            EXPECT_EQ(ShaderSnippet(name), text);
        } else {
            EXPECT_FALSE(ShaderSnippet(name).empty());
        }
        ++files;
    }
    // An empty folder would let the loop pass without checking anything.
    EXPECT_GT(files, 10);
}

TEST(ShaderSnippets, AnIncludeIsPastedInItsPlace) {
    const std::string transparency = FileText("Transparency.fxh");
    const std::string directive = "#include \"Depth.fxh\"";
    const std::size_t at = transparency.find(directive);
    ASSERT_NE(at, std::string::npos);
    const std::string expected =
        transparency.substr(0, at) + FileText("Depth.fxh") + transparency.substr(at + directive.size());
    EXPECT_EQ(ShaderSnippet("Transparency.fxh"), expected);
}

TEST(ShaderSnippets, OnlyAWholeFileNameFindsOne) {
    // Case, extension, a trailing blank and a folder prefix all count in the lookup.
    for (const char* name :
         {"", "Dialect", "dialect.fxh", "Dialect.fxh ", "common/Dialect.fxh", "Zebra.fxh"}) {
        EXPECT_TRUE(ShaderSnippet(name).empty()) << name;
    }
}

} // namespace
} // namespace Vyr::Test
