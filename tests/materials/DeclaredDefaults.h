#pragma once

// Direct3D gives a parameter that an effect never sends the default of its declaration, so a text's
// defaults are part of what it draws. These check them in the text as it ships.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Test {

struct DeclaredDefault {
    const char* semantic;
    const char* type;  ///< empty where a macro names the type
    const char* value; ///< "identity", "true", "false", or the numbers, as %g writes them
};

/// A declaration's default as `DeclaredDefault::value` has it.
inline std::string DefaultWords(const std::string& value) {
    if (value == "IDENTITY_4X4" || value == "true" || value == "false") {
        return value == "IDENTITY_4X4" ? "identity" : value;
    }
    static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
    const std::string numbers = value.substr(value.find('(') + 1); // past a constructor's type
    std::string words;
    for (auto m = std::sregex_iterator(numbers.begin(), numbers.end(), number); m != std::sregex_iterator();
         ++m) {
        double x = 0;
        const std::string text = m->str();
        std::from_chars(text.data(), text.data() + text.size(), x);
        char printed[32];
        std::snprintf(printed, sizeof printed, "%g", x);
        words += (words.empty() ? "" : " ") + std::string(printed);
    }
    return words;
}

/// Every declaration of each semantic in `text` (under any macros) has the row's type and default, and each
/// is declared at least once with a default.
inline void ExpectDeclaredDefaults(std::string_view text, const std::vector<DeclaredDefault>& rows) {
    std::map<std::string, const DeclaredDefault*> expected;
    for (const DeclaredDefault& row : rows) {
        expected[row.semantic] = &row;
    }
    const std::string whole(text);
    static const std::regex declaration(R"((\w+) g[\w#]+ : ([\w#]+) = ([^;]+);)");
    std::map<std::string, int> found;
    for (auto m = std::sregex_iterator(whole.begin(), whole.end(), declaration); m != std::sregex_iterator();
         ++m) {
        const std::string semantic = (*m)[2];
        const auto row = expected.find(semantic);
        if (row != expected.end()) {
            ++found[semantic];
            if (*row->second->type) {
                EXPECT_EQ((*m)[1], row->second->type) << semantic;
            }
            EXPECT_EQ(DefaultWords((*m)[3]), row->second->value) << semantic;
        }
    }
    for (const DeclaredDefault& row : rows) {
        EXPECT_GT(found[row.semantic], 0) << row.semantic << " is declared with no default";
    }
}

} // namespace Vyr::Test
