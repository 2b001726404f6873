#pragma once
// One row of a restore or a verify as the engine hands it to every front
// end. The window's log line is made from it by FormatRowLine alone; other
// front ends make their own lines from the fields, never from that text.

#include <cstdint>
#include <string_view>

#include "platform/text/AnsiText.h"

enum class RowStatus {
    Ok,        // a restore's object reads back as wanted; a verify's matches
    Differs,   // the object has (or was left with) other attributes
    NotFound,  // the row names nothing: no name, or the object cannot be read
};

struct RowResult {
    // A verify's row that differs shows what was found beside what is wanted.
    bool Verify = false;
    RowStatus Status = RowStatus::NotFound;
    // Attribute words, of which the bits R H S A C E count. Wanted: what the
    // row and the policies ask for. Found: what the object has, in a verify
    // now, in a restore after the run wrote it. Both 0 for a row not found.
    std::uint32_t Wanted = 0;
    std::uint32_t Found = 0;
    // The row's path field as the list has it, and the object it names
    // (base, conversion and a final "\." applied): code page 932 with "\"
    // separators. Valid until the next row.
    std::string_view ListedPath;
    std::string_view Path;
    // What the file services refused while they did this row: their
    // LastFailure() and LastFailureCode() (FileSystem.h), of the services
    // of whichever worker did it. Empty and 0 when nothing was refused.
    AnsiString Failure;
    int FailureCode = 0;
};

// The six marks of `word` (R H S A C E, "_" for each one off) appended to `text`.
void AppendMarks(AnsiString& text, std::uint32_t word);

// What the log shows after "OK : " / "NG : ": the wanted marks (with " -> "
// and the found marks for a verify's row that differs), two blanks, the
// path; for a row not found only the two blanks and the path.
void AppendRowText(const RowResult& row, AnsiString& text);

// The log line of a row, replacing `line`: "OK : " or "NG : " and the row's text.
void FormatRowLine(const RowResult& row, AnsiString& line);
