/*
 * Builds a row's log text by appending to the caller's string, so one buffer can serve many rows.
 */
#include "RowResult.h"

#include "settings/AttributeTable.h"

void AppendMarks(AnsiString& text, std::uint32_t word) {
    for (const AttributeInfo& a : AttributeTable) text += (word & a.Bit) ? a.Letter : '_';
}

void AppendRowText(const RowResult& row, AnsiString& text) {
    if (row.Status != RowStatus::NotFound) {
        AppendMarks(text, row.Wanted);
        // A restore's differing row shows only the wanted marks; a verify's might read "R__A__ ->
        // R_____".
        if (row.Verify && row.Status == RowStatus::Differs) {
            text += " -> ";
            AppendMarks(text, row.Found);
        }
    }
    text += "  ";
    text += row.Path;
}

void FormatRowLine(const RowResult& row, AnsiString& line) {
    line.assign(row.Status == RowStatus::Ok ? "OK : " : "NG : ");
    AppendRowText(row, line);
}
