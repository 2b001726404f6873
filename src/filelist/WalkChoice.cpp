/*
 * Decides whether an entry met on a walk is left out of the list. ExcludedByChoice prepares each
 * pattern in turn and hands it to MatchesGlob with either the entry's name or its path below the
 * walked folder; the first match settles it. Match steps through pattern and text together, one
 * whole character at a time, calling itself for '*' and InSet for '['. Nothing is kept between
 * calls.
 */
#include "WalkChoice.h"

namespace {

bool IsSeparator(std::string_view s, std::size_t i) {
    return CharLen(s, i) == 1 && (s[i] == '\\' || s[i] == '/');
}

char Fold(char c, bool ignoreCase) { return ignoreCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The character of `text` at `j` against a [...] set starting at `p[i]`
// ('['); `end` receives the position after the set's ']'. A set that is not
// closed is taken as the character '['.
bool InSet(std::string_view p, std::size_t i, std::string_view t, std::size_t j, bool ignoreCase, std::size_t& end,
           bool& isSet) {
    std::size_t k = i + 1;
    const bool negated = k < p.size() && (p[k] == '!' || p[k] == '^');
    if (negated) ++k;
    // A ']' in this first place is a member of the set, not its end: []a] holds ']' and 'a'.
    const std::size_t first = k;
    while (k < p.size() && (p[k] != ']' || k == first)) k += CharLen(p, k);
    if (k >= p.size()) {
        isSet = false;
        return false;
    }
    isSet = true;
    end = k + 1;
    const std::string_view c = t.substr(j, CharLen(t, j));
    bool found = false;
    for (std::size_t m = first; m < k;) {
        const std::size_t len = CharLen(p, m);
        const std::string_view a = p.substr(m, len);
        // A range needs single-byte ends and must lie wholly inside the set, so the '-' in [a-] is
        // an ordinary member. Both ends and the character are folded alike: ignoring case, [a-f]
        // takes 'C'.
        if (len == 1 && m + 2 < k && p[m + 1] == '-' && CharLen(p, m + 2) == 1 && c.size() == 1) {
            const char lo = Fold(p[m], ignoreCase), hi = Fold(p[m + 2], ignoreCase), x = Fold(c[0], ignoreCase);
            if (lo <= x && x <= hi) found = true;
            m += 3;
            continue;
        }
        if (a.size() == c.size() && (a.size() == 2 ? a == c : Fold(a[0], ignoreCase) == Fold(c[0], ignoreCase)))
            found = true;
        m += len;
    }
    return found != negated;
}

bool Match(std::string_view p, std::size_t i, std::string_view t, std::size_t j, bool ignoreCase) {
    while (i < p.size()) {
        if (p[i] == '*' && CharLen(p, i) == 1) {
            while (i < p.size() && p[i] == '*') ++i;
            // Any run of characters within one name: never across a separator.
            for (std::size_t k = j;; k += CharLen(t, k)) {
                // The rest is tried at each stop, starting with an empty run: "*.c" on "a.c" fails
                // at k = 0 and matches at k = 1. Trying before the end is tested lets a final '*'
                // match nothing.
                if (Match(p, i, t, k, ignoreCase)) return true;
                if (k >= t.size() || IsSeparator(t, k)) return false;
            }
        }
        if (j >= t.size()) return false;
        const std::size_t len = CharLen(t, j);
        if (IsSeparator(p, i)) {
            if (!IsSeparator(t, j)) return false;
            ++i;
            ++j;
            continue;
        }
        if (p[i] == '?' && CharLen(p, i) == 1) {
            if (IsSeparator(t, j)) return false;
            ++i;
            j += len;
            continue;
        }
        if (p[i] == '[') {
            std::size_t end = 0;
            bool isSet = false;
            const bool in = InSet(p, i, t, j, ignoreCase, end, isSet);
            if (isSet) {
                if (!in || IsSeparator(t, j)) return false;
                i = end;
                j += len;
                continue;
            }
        }
        const std::size_t plen = CharLen(p, i);
        if (plen != len) return false;
        if (len == 2 ? p.substr(i, 2) != t.substr(j, 2) : Fold(p[i], ignoreCase) != Fold(t[j], ignoreCase))
            return false;
        i += plen;
        j += len;
    }
    return j == t.size();
}

}  // namespace

bool MatchesGlob(const AnsiString& pattern, const AnsiString& text, bool ignoreCase) {
    return Match(pattern, 0, text, 0, ignoreCase);
}

bool ExcludedByChoice(const WalkChoice& choice, const AnsiString& name, const AnsiString& below, bool folder) {
    for (const AnsiString& given : choice.Exclude) {
        AnsiString pattern = given;
        bool foldersOnly = false;
        // The last byte may be 0x5C as the second half of a double-byte character; looked at alone
        // it would pass for a separator, so ByteType has to confirm it.
        if (!pattern.empty() && IsSeparator(pattern, pattern.size() - 1) &&
            ByteType(pattern, pattern.size() - 1) == ByteKind::Single) {
            pattern.pop_back();
            foldersOnly = true;
        }
        if (foldersOnly && !folder) continue;
        bool withSeparator = false;
        for (std::size_t i = 0; i < pattern.size(); i += CharLen(pattern, i))
            if (IsSeparator(pattern, i)) withSeparator = true;
        // A leading separator only says "from the walked folder", which a
        // pattern with one always is.
        if (withSeparator && IsSeparator(pattern, 0)) pattern.erase(0, 1);
        // With separators, "src\*.obj" matches "src\a.obj" but not "src\x\a.obj"; "\build" matches
        // only directly below the walked folder, while "build" matches that name at any depth.
        if (MatchesGlob(pattern, withSeparator ? below : name, choice.IgnoreCase)) return true;
    }
    return false;
}
