#pragma once
// Reading a file list: its lines, the fields of a line, and the detection of
// the path and attribute columns from the first line.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/text/AnsiText.h"
#include "settings/OptionSet.h"

// The lines of a list. The text is kept whole and cut on demand, so a large
// list costs its own bytes once and no copy per line.
class ListLines {
public:
    ListLines() = default;
    // `text` is cut at its first zero byte.
    explicit ListLines(AnsiString text);

    bool Empty() const { return text_.empty(); }
    const AnsiString& Text() const { return text_; }

    // Walks the lines in order: CR LF, a lone CR or a lone LF ends a line; a
    // break at the very end of the text starts no further line.
    class Cursor {
    public:
        explicit Cursor(std::string_view text) : text_(text) {}
        bool Next(std::string_view& line);

    private:
        std::string_view text_;
        std::size_t pos_ = 0;
    };
    Cursor Lines() const { return Cursor(text_); }

    // The number of lines a Cursor walks.
    std::size_t LineCount() const;
    // The number of those lines that hold at least one byte.
    std::size_t FilledLineCount() const;

    // Every line as its own text (tests and previews; the run walks a Cursor).
    std::vector<AnsiString> All() const;

private:
    AnsiString text_;
};

// The lines of a list file, read in pieces: only the piece in hand is held
// (and a line longer than a piece, whole), so a list of any size costs the
// same few hundred kilobytes. Lines break and end as a Cursor's do, and the
// text ends at its first zero byte as ListLines's does.
class ListStream {
public:
    // Throws what OpenForReading throws (EFOpenError when the file cannot
    // be opened). The file stays open, other writers denied, until the
    // stream is dropped.
    ListStream(FileSystem& files, const AnsiString& path, std::size_t pieceBytes = 256 * 1024);

    // The next line, valid until the next call; false after the last one.
    // Throws "ストリームの読み込みエラー" when reading fails.
    bool Next(std::string_view& line);
    // Back to the first line.
    void Rewind();
    // Reads the file through and counts the lines that hold at least one
    // byte (ListLines::FilledLineCount), then rewinds.
    std::size_t CountFilledLines();

private:
    bool Fill();

    std::unique_ptr<ReadingFile> file_;
    std::string buffer_;
    std::size_t begin_ = 0;    // first byte of the line in hand
    std::size_t scanned_ = 0;  // bytes before it hold no break
    std::size_t end_ = 0;      // end of the bytes read
    bool atEnd_ = false;       // nothing more to read
};

// The whole list file through the file services. Throws what they throw
// (EFOpenError "ファイル %s は開けません" when it cannot be opened).
ListLines LoadList(FileSystem& files, const AnsiString& listFile);

// All fields of a line (the first line of a list).
std::vector<AnsiString> SplitListLine(std::string_view line);

// At most `limit` fields of a data row, stored into `fields` from index 0
// upward. Entries the row does not supply are emptied, so a short row never
// shows the texts of the row before it. Returns the number of fields taken.
std::size_t SplitListLine(std::string_view line, std::size_t limit, std::vector<AnsiString>& fields);
// The same for a run of rows into one `fields`: `filledBefore` is what the
// previous call returned, and only the entries that row filled are emptied
// (the others are empty already), so a row costs its own fields however
// wide the header is.
std::size_t SplitListLine(std::string_view line, std::size_t limit, std::vector<AnsiString>& fields,
                          std::size_t filledBefore);

// One field of the first line, with its zero-based index: may set
// options.ListType, FileColumn and AtbColumn.
void RecognizeHeaderField(const AnsiString& text, int index, OptionSet& options);

// Before the first line, for lists without a header only.
void ApplyNoHeaderDefaults(OptionSet& options);
// After the first line: columns still unset get 0 (path) and 1 (attributes).
void ApplyColumnDefaults(OptionSet& options);

// Splits the first line, lets every field through RecognizeHeaderField,
// applies the defaults after it and returns FieldCount (at least 1).
int ExamineFirstLine(std::string_view firstLine, OptionSet& options);

// How many fields of a data row are split: the first line's `fieldCount`,
// but no further than the highest column the settings read. Entries beyond
// it would only ever be looked at as empty, so a very wide first line costs
// neither time nor memory per row.
std::size_t RowFieldsToSplit(int fieldCount, const OptionSet& options);
