#pragma once
// Restoring one row of a list: resolving its path, working out the attribute
// word from the six policies, writing it and checking it by reading back.

#include <cstdint>
#include <vector>

#include "engine/RunEvents.h"
#include "platform/files/FileSystem.h"
#include "platform/text/AnsiText.h"
#include "settings/OptionSet.h"

enum RestoreResult : std::int32_t {
    Restored = 0,    // written and read back equal to the computed word
    NotApplied = 2,  // clearing failed, or the word read back differs
    NotFound = 3,    // the object's attributes could not be read
};

// The record of one row's restore.
struct ChangeAttributesInfo {
    AnsiString ListAttributes;        // the row's attribute text
    std::uint32_t FileAttributes = 0; // the word as read before any change
    AnsiString ResultText;            // six marks, two spaces, the path
};

// Whether the attribute with this letter and bit ends up on under `policy`.
bool WantedOn(AttributePolicy policy, const ChangeAttributesInfo& info, char letter, std::uint32_t bit);

// Decides one attribute: changes `word` and appends the letter or "_" to
// info.ResultText.
void ApplyAttributePolicy(ChangeAttributesInfo& info, AttributePolicy policy, char letter, std::uint32_t& word,
                          std::uint32_t bit);

// True when `attributes` holds `letter` in upper or lower case as a
// character of its own (never the second byte of a double-byte character).
bool HasAttributeLetter(const AnsiString& attributes, char letter);

AnsiString WithTrailingBackslash(const AnsiString& text);
// The folder of the list file, ending with a backslash; empty for a bare
// file name, so that relative rows resolve against the current folder.
AnsiString ListFileFolder(const AnsiString& listFile);

// The object a row names: base, prefix conversion, final "\." removed.
AnsiString ResolveRowPath(const OptionSet& options, const AnsiString& fileField);

// Entry `column` of the row, or an empty text when the row has no such entry.
const AnsiString& RowField(const std::vector<AnsiString>& rowFields, std::int32_t column);

// One row. `resultText` receives the text the run log shows; a failed
// encryption call is told to `events`.
RestoreResult RestoreFileAttributes(FileSystem& files, RunEvents& events, const OptionSet& options,
                                    const std::vector<AnsiString>& rowFields, AnsiString& resultText);
