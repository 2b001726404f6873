#pragma once
// Every switch of the Windows program and the command line's long option for
// the same setting, in one table: its name, its kind, the OptionSet field
// it writes and the rule of its value. kovira.exe's switch parsers, the
// command line's options and the parameters dialog's column checks all read
// it, so each switch and each rule is written here once.

#include <array>
#include <cstdint>

#include "OptionSet.h"

enum class SwitchKind {
    Flag,        // "/q": makes one setting (Set)
    Text,        // "/b:folder": a text field (Text)
    Conversion,  // "/c:old>new": SrcPath and ConvPath
    Policy,      // "/s:letters": the named attributes get Policy
    Column,      // "/f:n": a column field (Column), counted from ColumnBase
};

// A column as the user writes it counts from 1; OptionSet counts from 0.
inline constexpr std::int32_t ColumnBase = 1;

struct SwitchInfo {
    // As written after "/", compared ignoring case; nullptr for a setting
    // only the command line has.
    const char* Name;
    SwitchKind Kind;
    // The command line's long option and its letter (nullptr / 0: none).
    const char* LongOption;
    char ShortOption;
    void (*Set)(OptionSet&) = nullptr;  // a Flag's setting; for a Text, what its being given sets
    AnsiString OptionSet::*Text = nullptr;
    AttributePolicy Policy = AttributePolicy::RestoreFromList;
    std::int32_t OptionSet::*Column = nullptr;
};

// In the order kovira.exe tries them on every argument: the eleven of the
// restore, then "v" (verify) and "u:" (undo list); then what only the
// command line has.
inline const std::array<SwitchInfo, 14> SwitchTable = {{
    {"q", SwitchKind::Flag, "quiet", 'q', [](OptionSet& o) { o.AutoQuit = true; }},
    {"h", SwitchKind::Flag, "no-header", 'H', [](OptionSet& o) { o.HasHeader = false; }},
    {"m:A", SwitchKind::Flag, nullptr, 0, [](OptionSet& o) { o.ListType = ListKind::Absolute; }},
    {"m:R", SwitchKind::Flag, nullptr, 0, [](OptionSet& o) { o.ListType = ListKind::Relative; }},
    {"b:", SwitchKind::Text, "base", 'b', nullptr, &OptionSet::BasePath},
    {"c:", SwitchKind::Conversion, "convert", 'c'},
    {"i:", SwitchKind::Policy, "keep", 0, nullptr, nullptr, AttributePolicy::Unchanged},
    {"s:", SwitchKind::Policy, "set", 0, nullptr, nullptr, AttributePolicy::AllOn},
    {"r:", SwitchKind::Policy, "clear", 0, nullptr, nullptr, AttributePolicy::AllOff},
    {"f:", SwitchKind::Column, "path-column", 'f', nullptr, nullptr, {}, &OptionSet::FileColumn},
    {"a:", SwitchKind::Column, "attr-column", 'a', nullptr, nullptr, {}, &OptionSet::AtbColumn},
    {"v", SwitchKind::Flag, nullptr, 0, [](OptionSet& o) { o.Verify = true; }},
    // An undo list asked for even with an empty name, which the run refuses.
    {"u:", SwitchKind::Text, "undo", 'u', [](OptionSet& o) { o.UndoAsked = true; }, &OptionSet::UndoFile},
    {nullptr, SwitchKind::Policy, "as-listed", 0, nullptr, nullptr, AttributePolicy::RestoreFromList},
}};

// The column field's value for the number the user wrote (from
// ColumnBase); false for a number below it, which names no column.
bool ColumnFromUser(std::int32_t number, std::int32_t& column);
