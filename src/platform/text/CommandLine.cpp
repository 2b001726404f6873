/*
 * Splits a UTF-16 command line in one pass, flipping a quoted state at each double quote.
 */
#include "CommandLine.h"

namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        // Trailing blanks end here, before an argument is begun, so they add no empty one.
        if (i == line.size()) break;
        std::u16string argument;
        bool quoted = false;
        for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
            if (line[i] == u'"') quoted = !quoted;
            else argument += line[i];
        }
        // Pushed even when empty, which keeps an argument written as "".
        arguments.push_back(std::move(argument));
    }
    return arguments;
}
