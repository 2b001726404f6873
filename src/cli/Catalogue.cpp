#include "Catalogue.h"

AnsiString Say(const char* english, std::initializer_list<AnsiString> args) {
    const AnsiString pattern = Translate(english);
    AnsiString out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); i += CharLen(pattern, i)) {
        const std::size_t n = CharLen(pattern, i);
        if (n == 1 && pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (k < args.size()) {
                out += *(args.begin() + k);
                ++i;
                continue;
            }
        }
        out.append(pattern, i, n);
    }
    return out;
}
