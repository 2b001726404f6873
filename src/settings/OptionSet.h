#pragma once
// The settings of one restore run, and the six per-attribute policies.

#include <cstdint>
#include <memory>

#include "platform/text/AnsiText.h"

enum class AttributePolicy : std::int32_t {
    RestoreFromList = 0,  // on when the row's attribute text has the letter
    Unchanged = 1,        // as the object has it now
    AllOn = 2,
    AllOff = 3,
};

// What the paths of a list are; Automatic: the header line says.
enum class ListKind : std::int32_t {
    Automatic = 0,
    Absolute = 1,
    Relative = 2,
};

class AttributesSet {
public:
    AttributesSet() { SetDefaults(); }
    void SetDefaults();

    AttributePolicy ReadOnly;
    AttributePolicy Hidden;
    AttributePolicy System;
    AttributePolicy Archive;
    AttributePolicy Compressed;
    AttributePolicy Encrypted;
};

class OptionSet {
public:
    OptionSet();
    OptionSet(const OptionSet&) = delete;
    OptionSet& operator=(const OptionSet&) = delete;

    // Back to the defaults; ListFile and ListFolder are emptied too.
    void SetDefaults();

    ListKind ListType;
    std::int32_t FileColumn;  // zero-based, -1 not set
    std::int32_t AtbColumn;   // zero-based, -1 not set
    bool AutoQuit;
    bool HasHeader;
    AnsiString BasePath;
    AnsiString SrcPath;
    AnsiString ConvPath;
    AnsiString ListFile;
    AnsiString ListFolder;
    // The run compares instead of restoring (/v).
    bool Verify;
    // Where a restore writes its undo list (/u:); empty: no undo list.
    AnsiString UndoFile;
    // An undo list was asked for (/u: given, even with an empty name, which
    // the run then refuses rather than running without one).
    bool UndoAsked;
    // Workers the run uses (engine/Workers.h); 0: the run chooses. Not a
    // setting of the window's: never saved.
    unsigned Jobs;
    // Owned: created and destroyed with this record, never replaced.
    const std::unique_ptr<AttributesSet> Attributes;
};
