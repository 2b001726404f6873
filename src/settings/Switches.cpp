#include "Switches.h"

#include "AttributeTable.h"
#include "SwitchTable.h"
#include "platform/text/Errors.h"

namespace {
// Shared first steps of the value parsers: the argument starts with "/" and
// the name, compared ignoring case; `value` is what follows.
bool MatchValueSwitch(const AnsiString& arg, const AnsiString& name, AnsiString& value) {
    if (arg.empty() || arg[0] != '/') return false;
    if (arg.size() < 1 + name.size()) return false;
    if (!SameText(arg.substr(1, name.size()), name)) return false;
    value = arg.substr(1 + name.size());
    return true;
}

bool HasLetter(const AnsiString& value, char upper) {
    // The arithmetic holds only for A to Z: 'R' becomes 'r'.
    const char lower = static_cast<char>(upper - 'A' + 'a');
    return AnsiPos(AnsiString(1, upper), value) != 0 || AnsiPos(AnsiString(1, lower), value) != 0;
}
}  // namespace

bool MatchFlagSwitch(const AnsiString& arg, const AnsiString& name) {
    // AnsiPos counts from 1, so p is also the zero-based index of the character after the slash:
    // in "/quiet" p is 1 and substr(1, 1) gives "q".
    const std::size_t p = AnsiPos("/", arg);
    if (p == 0) return false;
    if (p + name.size() > arg.size()) return false;
    return SameText(arg.substr(p, name.size()), name);
}

bool ParseTextSwitch(const AnsiString& arg, const AnsiString& name, AnsiString& target) {
    AnsiString value;
    if (!MatchValueSwitch(arg, name, value)) return false;
    target = value;
    return true;
}

bool ParseConversionSwitch(const AnsiString& arg, const AnsiString& name, AnsiString& source,
                           AnsiString& replacement) {
    AnsiString value;
    if (!MatchValueSwitch(arg, name, value)) return false;
    // A separator in the last place is not seen, so the text after it is never empty.
    const AnsiString search = value.size() <= 1 ? AnsiString() : CutToBytes(value, value.size() - 1);
    // ">" is tried first, so "a<b>c" gives source "a<b" and replacement "c". In "a<b>" the last
    // character is ignored and "<" splits instead: replacement "a", source "b>".
    if (AnsiPos(">", search) != 0) {
        const std::size_t k = AnsiPos(">", value);
        source = value.substr(0, k - 1);
        replacement = value.substr(k);
        return true;
    }
    if (AnsiPos("<", search) != 0) {
        const std::size_t k = AnsiPos("<", value);
        replacement = value.substr(0, k - 1);
        source = value.substr(k);
        return true;
    }
    return false;
}

bool ParsePolicySwitch(const AnsiString& arg, const AnsiString& name, AttributesSet& attributes,
                       AttributePolicy policy) {
    AnsiString value;
    if (!MatchValueSwitch(arg, name, value)) return false;
    // Letters absent from the value keep their policy, so several switches add up, and for a
    // shared letter the later argument wins.
    for (const AttributeInfo& a : AttributeTable)
        if (HasLetter(value, a.Letter)) attributes.*a.Policy = policy;
    return true;
}

bool ParseColumnSwitch(const AnsiString& arg, const AnsiString& name, std::int32_t& target, std::int32_t offset) {
    AnsiString value;
    if (!MatchValueSwitch(arg, name, value)) return false;
    const std::int32_t number = StrToInt(value);
    // The 64-bit subtraction keeps the lowest 32-bit number from overflowing. With offset 1,
    // "/f:3" stores 2 and "/f:0" stores -1, which means not set.
    target = static_cast<std::int32_t>(static_cast<std::int64_t>(number) - offset);
    return true;
}

void ApplySwitch(const AnsiString& arg, OptionSet& options) {
    for (const SwitchInfo& s : SwitchTable) {
        if (!s.Name) continue;
        switch (s.Kind) {
        case SwitchKind::Flag:
            if (MatchFlagSwitch(arg, s.Name)) s.Set(options);
            break;
        case SwitchKind::Text:
            if (ParseTextSwitch(arg, s.Name, options.*s.Text) && s.Set) s.Set(options);
            break;
        case SwitchKind::Conversion: ParseConversionSwitch(arg, s.Name, options.SrcPath, options.ConvPath); break;
        case SwitchKind::Policy: ParsePolicySwitch(arg, s.Name, *options.Attributes, s.Policy); break;
        case SwitchKind::Column: ParseColumnSwitch(arg, s.Name, options.*s.Column, ColumnBase); break;
        }
    }
}

bool ColumnFromUser(std::int32_t number, std::int32_t& column) {
    if (number < ColumnBase) return false;
    column = number - ColumnBase;
    return true;
}

namespace {
// "/x:" at the start, the letter in either case.
bool StartsWithValueSwitch(std::u16string_view arg, char letter) {
    const auto lower = static_cast<char16_t>(letter);
    const auto upper = static_cast<char16_t>(letter - 'a' + 'A');
    return arg.size() >= 3 && arg[0] == u'/' && (arg[1] == lower || arg[1] == upper) && arg[2] == u':';
}
}  // namespace

std::vector<TextRange> PathRangesOfArgument(int index, std::u16string_view argument) {
    if (index < 1) return {};
    if (index == 1) return {{0, argument.size()}};
    if (StartsWithValueSwitch(argument, 'b') || StartsWithValueSwitch(argument, 'u')) return {{3, argument.size()}};
    if (!StartsWithValueSwitch(argument, 'c')) return {};
    // As ParseConversionSwitch: ">" before "<", a separator in the last place not seen.
    const std::u16string_view value = argument.substr(3);
    const std::u16string_view search = value.substr(0, value.size() <= 1 ? 0 : value.size() - 1);
    for (const char16_t separator : {u'>', u'<'}) {
        const std::size_t k = search.find(separator);
        // Here k counts from 0, unlike AnsiPos. "/c:old>new" has k = 3, giving the ranges 3 to 6
        // and 7 to 10, without the separator.
        if (k != std::u16string_view::npos) return {{3, 3 + k}, {3 + k + 1, argument.size()}};
    }
    return {};
}
