#include "ListReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/files/FileSystem.h"
#include "engine/ListFormat.h"

ListLines::ListLines(AnsiString text) : text_(std::move(text)) {
    const std::size_t nul = text_.find('\0');
    if (nul != AnsiString::npos) {
        text_.resize(nul);
        text_.shrink_to_fit();
    }
}

bool ListLines::Cursor::Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    // CR and LF are never trail bytes in code page 932: a byte search is safe.
    // A plain loop: find_first_of looks each byte up in the set of two.
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
    line = text_.substr(pos_, end - pos_);
    if (end < text_.size()) end += (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1;
    pos_ = end;
    return true;
}

std::size_t ListLines::LineCount() const {
    // CR and LF are never trail bytes: counting breaks needs no character walk.
    std::size_t count = 0;
    const std::size_t n = text_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text_[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= n || text_[i + 1] != '\n'))) ++count;
    }
    if (n != 0 && text_[n - 1] != '\n' && text_[n - 1] != '\r') ++count;  // a last line without a break
    return count;
}

std::size_t ListLines::FilledLineCount() const {
    std::size_t count = 0;
    bool inLine = false;  // a byte other than a break has been seen in this line
    for (const char c : text_) {
        if (c == '\r' || c == '\n') {
            if (inLine) ++count;
            inLine = false;
        } else {
            inLine = true;
        }
    }
    return count + (inLine ? 1 : 0);
}

std::vector<AnsiString> ListLines::All() const {
    std::vector<AnsiString> lines;
    Cursor cursor = Lines();
    std::string_view line;
    while (cursor.Next(line)) lines.emplace_back(line);
    return lines;
}

ListStream::ListStream(FileSystem& files, const AnsiString& path, std::size_t pieceBytes)
    : file_(files.OpenForReading(path)), buffer_(std::max<std::size_t>(pieceBytes, 2), '\0') {}

bool ListStream::Fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a line longer than the piece
    const std::size_t got = file_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    const char* const from = buffer_.data() + end_;
    if (const void* nul = std::memchr(from, '\0', got)) {
        end_ += static_cast<std::size_t>(static_cast<const char*>(nul) - from);
        atEnd_ = true;
        return true;
    }
    end_ += got;
    return true;
}

bool ListStream::Next(std::string_view& line) {
    for (;;) {
        // CR and LF are never trail bytes in code page 932: a byte search is safe.
        const char* const text = buffer_.data();
        std::size_t i = scanned_;
        while (i < end_ && text[i] != '\r' && text[i] != '\n') ++i;
        scanned_ = i;
        if (i < end_) {
            // A CR at the end of what is read may be the first half of a CR LF.
            if (text[i] == '\r' && i + 1 == end_ && !atEnd_) {
                Fill();
                continue;
            }
            line = std::string_view(text + begin_, i - begin_);
            std::size_t next = i + 1;
            if (text[i] == '\r' && next < end_ && text[next] == '\n') ++next;
            begin_ = scanned_ = next;
            return true;
        }
        if (Fill()) continue;
        if (begin_ == end_) return false;
        line = std::string_view(buffer_.data() + begin_, end_ - begin_);
        begin_ = scanned_ = end_;
        return true;
    }
}

void ListStream::Rewind() {
    file_->Rewind();
    begin_ = scanned_ = end_ = 0;
    atEnd_ = false;
}

std::size_t ListStream::CountFilledLines() {
    std::size_t count = 0;
    std::string_view line;
    while (Next(line))
        if (!line.empty()) ++count;
    Rewind();
    return count;
}

ListLines LoadList(FileSystem& files, const AnsiString& listFile) { return ListLines(files.ReadWholeFile(listFile)); }

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Searches of one line. Every search starts on a character boundary and
// steps character by character, so a comma or double quote that is the
// second byte of a double-byte character is never matched. Each search
// remembers where it got to: the rest of the line only moves forward, so a
// line is scanned a bounded number of times however many fields it has.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : line_(line) {}

    // First comma at or after `from`, or npos.
    std::size_t Comma(std::size_t from) { return Find(from, comma_, false); }
    // First double quote directly followed by a comma at or after `from`.
    std::size_t QuoteComma(std::size_t from) { return Find(from, pair_, true); }

private:
    struct Memo {
        std::size_t from = npos;   // where the last search started
        std::size_t found = npos;  // what it found (npos: nothing up to the end)
    };

    std::size_t Find(std::size_t from, Memo& memo, bool pair) {
        if (memo.from != npos && memo.from <= from && (memo.found == npos || from <= memo.found)) return memo.found;
        std::size_t i = from;
        while (i < line_.size()) {
            if (pair ? (line_[i] == '"' && i + 1 < line_.size() && line_[i + 1] == ',') : line_[i] == ',') break;
            i += CharLen(line_, i);
        }
        memo.from = from;
        memo.found = i < line_.size() ? i : npos;
        return memo.found;
    }

    std::string_view line_;
    Memo comma_, pair_;
};

// The last field when it begins with a double quote: without its first and
// its last character, whatever that last character is (a double-byte last
// character goes whole, so no lone lead byte is left behind).
std::string_view UnquoteLast(std::string_view rest) {
    std::string_view body = rest.substr(1);
    std::size_t last = 0;
    for (std::size_t i = 0; i < body.size(); i += CharLen(body, i)) last = i;
    return body.substr(0, last);
}

template <class Take>
std::size_t Split(std::string_view line, std::size_t limit, Take&& take) {
    LineScanner scan(line);
    std::size_t start = 0;  // the rest is line[start..]
    std::size_t taken = 0;
    while (taken < limit) {
        const std::size_t comma = scan.Comma(start);
        if (comma == npos) break;
        if (line[start] == '"') {
            ++start;
            const std::size_t pair = scan.QuoteComma(start);
            if (pair != npos) {
                take(taken, line.substr(start, pair - start));
                start = pair + 2;
            } else {
                // The opening quote is not a comma, so the comma found above is still ahead.
                take(taken, line.substr(start, comma - start));
                start = comma + 1;
            }
        } else {
            take(taken, line.substr(start, comma - start));
            start = comma + 1;
        }
        ++taken;
    }
    if (taken < limit) {
        const std::string_view rest = line.substr(start);
        take(taken, !rest.empty() && rest[0] == '"' ? UnquoteLast(rest) : rest);
        ++taken;
    }
    return taken;
}

}  // namespace

std::vector<AnsiString> SplitListLine(std::string_view line) {
    std::vector<AnsiString> fields;
    Split(line, std::numeric_limits<std::size_t>::max(),
          [&](std::size_t, std::string_view field) { fields.emplace_back(field); });
    return fields;
}

std::size_t SplitListLine(std::string_view line, std::size_t limit, std::vector<AnsiString>& fields) {
    return SplitListLine(line, limit, fields, fields.size());
}

std::size_t SplitListLine(std::string_view line, std::size_t limit, std::vector<AnsiString>& fields,
                          std::size_t filledBefore) {
    if (fields.size() < limit) fields.resize(limit);
    const std::size_t taken =
        Split(line, limit, [&](std::size_t index, std::string_view field) { fields[index].assign(field); });
    const std::size_t end = std::min(filledBefore, fields.size());
    for (std::size_t i = taken; i < end; ++i) fields[i].clear();
    return taken;
}

void RecognizeHeaderField(const AnsiString& text, int index, OptionSet& options) {
    if (options.FileColumn == -1) {
        if (text == listformat::FullPathTitle() || text == listformat::AbsolutePathTitle()) {
            if (options.ListType != ListKind::Relative) {
                options.FileColumn = index;
                options.ListType = ListKind::Absolute;
            }
        } else if (text == listformat::RelativePathTitle()) {
            if (options.ListType != ListKind::Absolute) {
                options.FileColumn = index;
                options.ListType = ListKind::Relative;
            }
        }
        return;
    }
    if (text == listformat::AttributesTitle()) options.AtbColumn = index;
}

void ApplyNoHeaderDefaults(OptionSet& options) {
    if (options.HasHeader) return;
    if (options.ListType == ListKind::Automatic) options.ListType = ListKind::Absolute;
    if (options.FileColumn == -1) options.FileColumn = 0;
    if (options.AtbColumn == -1) options.AtbColumn = 1;
}

void ApplyColumnDefaults(OptionSet& options) {
    if (options.FileColumn == -1) options.FileColumn = 0;
    if (options.AtbColumn == -1) options.AtbColumn = 1;
}

int ExamineFirstLine(std::string_view firstLine, OptionSet& options) {
    int count = 0;
    Split(firstLine, std::numeric_limits<std::size_t>::max(), [&](std::size_t, std::string_view field) {
        RecognizeHeaderField(AnsiString(field), count, options);
        ++count;
    });
    ApplyColumnDefaults(options);
    return count;
}

std::size_t RowFieldsToSplit(int fieldCount, const OptionSet& options) {
    const std::int64_t highest = std::max<std::int64_t>(options.FileColumn, options.AtbColumn);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(highest + 1, 0, std::max(fieldCount, 0)));
}
