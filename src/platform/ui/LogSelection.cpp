#include "LogSelection.h"

#include <algorithm>
#include <vector>

namespace {

// What a double click takes as one word: a run of characters of one kind.
// Blanks, ASCII letters and digits, half-width katakana, and of the double
// byte ones hiragana, katakana, kanji and full-width letters and digits
// each make runs; any other character (punctuation, a symbol, a lone lead
// byte) is a word by itself, so a path's folder names come one at a time.
enum class Kind { Blank, Word, HalfKana, Hiragana, Katakana, Kanji, FullWord, Alone };

Kind KindAt(std::string_view line, std::size_t pos) {
    const unsigned char b = static_cast<unsigned char>(line[pos]);
    if (CharLen(line, pos) == 1) {
        if (b == ' ' || b == '\t') return Kind::Blank;
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_') return Kind::Word;
        if (b >= 0xA6 && b <= 0xDF) return Kind::HalfKana;
        return Kind::Alone;
    }
    const unsigned code = static_cast<unsigned>(b) << 8 | static_cast<unsigned char>(line[pos + 1]);
    if (code == 0x8140) return Kind::Blank;  // full-width space
    if (code == 0x815B || code == 0x8152 || code == 0x8153) return Kind::Katakana;  // ー ヽ ヾ
    if (code == 0x8154 || code == 0x8155) return Kind::Hiragana;                    // ゝ ゞ
    if (code == 0x8158) return Kind::Kanji;                                         // 々
    if (code >= 0x824F && code <= 0x829A) return Kind::FullWord;
    if (code >= 0x829F && code <= 0x82F1) return Kind::Hiragana;
    if (code >= 0x8340 && code <= 0x8396) return Kind::Katakana;
    if (code >= 0x839F && code <= 0x8491) return Kind::FullWord;  // Greek and Cyrillic letters
    if (b >= 0x88 && code >= 0x889F) return Kind::Kanji;          // and the extension kanji rows
    return Kind::Alone;
}

struct Run {
    std::size_t from, to;
    bool blank;
};

// The words and blank runs of `line`, in order.
std::vector<Run> Runs(std::string_view line) {
    std::vector<Run> runs;
    Kind last = Kind::Alone;
    for (std::size_t pos = 0; pos < line.size();) {
        const Kind kind = KindAt(line, pos);
        const std::size_t next = pos + CharLen(line, pos);
        if (!runs.empty() && kind == last && kind != Kind::Alone) runs.back().to = next;
        else runs.push_back({pos, next, kind == Kind::Blank});
        last = kind;
        pos = next;
    }
    return runs;
}

// The run holding the character at `byte` (< line size).
const Run& RunAt(const std::vector<Run>& runs, std::size_t byte) {
    return *std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return byte < r.to; });
}

// The start of the character that holds `byte`.
std::size_t Boundary(std::string_view line, std::size_t byte) {
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t next = pos + CharLen(line, pos);
        if (next > byte) break;
        pos = next;
    }
    return pos;
}

std::size_t Before(std::string_view line, std::size_t byte) {
    std::size_t pos = 0, prev = 0;
    while (pos < byte) {
        prev = pos;
        pos += CharLen(line, pos);
    }
    return prev;
}

}  // namespace

LogSelection::LineSpan LogSelection::InLine(std::size_t index, std::size_t lineBytes) const {
    const LogPos first = First(), last = Last();
    if (Empty() || index < first.line || index > last.line) return {};
    LineSpan span;
    span.from = index == first.line ? std::min(first.byte, lineBytes) : 0;
    span.to = index == last.line ? std::min(last.byte, lineBytes) : lineBytes;
    span.lineBreak = index < last.line;
    return span;
}

void LogSelection::Reset() {
    anchor_ = caret_ = wordFirst_ = wordLast_ = LogPos{};
    byWords_ = false;
    goalCell_ = 0;
}

LogPos LogSelection::Fit(const LogText& text, LogPos at) const {
    const std::size_t count = text.LineCount();
    if (count == 0) return {};
    // Past the last line is the end of the text.
    if (at.line >= count) at = {count - 1, AnsiString::npos};
    const std::string_view line = text.Line(at.line);
    at.byte = at.byte >= line.size() ? line.size() : Boundary(line, at.byte);
    return at;
}

std::size_t LogSelection::CellOf(std::string_view line, std::size_t byte) {
    std::size_t pos = 0, cell = 0;
    while (pos < line.size() && pos < byte) {
        const LogChar c = LogCharAt(line, pos, cell);
        pos += c.Bytes;
        cell += c.Cells;
    }
    return cell;
}

LogPos LogSelection::PosAt(const LogText& text, std::size_t line, std::size_t halfCell) {
    if (text.LineCount() == 0) return {};
    line = std::min(line, text.LineCount() - 1);
    const std::string_view bytes = text.Line(line);
    std::size_t pos = 0, cell = 0;
    while (pos < bytes.size()) {
        const LogChar c = LogCharAt(bytes, pos, cell);
        if (halfCell < 2 * cell + c.Cells) break;
        pos += c.Bytes;
        cell += c.Cells;
    }
    return {line, pos};
}

void LogSelection::SetGoal(const LogText& text) {
    goalCell_ = text.LineCount() ? CellOf(text.Line(caret_.line), caret_.byte) : 0;
}

void LogSelection::Click(const LogText& text, LogPos at, bool extend) {
    if (extend) anchor_ = Fit(text, anchor_);
    caret_ = Fit(text, at);
    if (!extend) anchor_ = caret_;
    byWords_ = false;
    SetGoal(text);
}

void LogSelection::DoubleClick(const LogText& text, LogPos at) {
    at = Fit(text, at);
    anchor_ = caret_ = at;
    if (text.LineCount() != 0) {
        const std::string_view line = text.Line(at.line);
        if (!line.empty()) {
            // Past the end of the line: the word that ends it.
            const std::vector<Run> runs = Runs(line);
            const Run& run = RunAt(runs, at.byte < line.size() ? at.byte : Before(line, line.size()));
            anchor_ = {at.line, run.from};
            caret_ = {at.line, run.to};
        }
    }
    byWords_ = true;
    wordFirst_ = anchor_;
    wordLast_ = caret_;
    SetGoal(text);
}

void LogSelection::DragTo(const LogText& text, LogPos at) {
    at = Fit(text, at);
    if (!byWords_) {
        caret_ = at;
        SetGoal(text);
        return;
    }
    // By words: the first word stays selected, and the selection reaches
    // to the far edge of the word under the mouse.
    LogPos from = at, to = at;
    if (text.LineCount() != 0) {
        const std::string_view line = text.Line(at.line);
        if (at.byte < line.size()) {
            const std::vector<Run> runs = Runs(line);
            const Run& run = RunAt(runs, at.byte);
            from.byte = run.from;
            to.byte = run.to;
        }
    }
    if (at < wordFirst_) {
        anchor_ = wordLast_;
        caret_ = from;
    } else {
        anchor_ = wordFirst_;
        caret_ = std::max(to, wordLast_);
    }
    SetGoal(text);
}

void LogSelection::MoveCaret(const LogText& text, Move move, bool extend, std::size_t pageLines) {
    const std::size_t count = text.LineCount();
    if (count == 0) {
        Reset();
        return;
    }
    anchor_ = Fit(text, anchor_);
    LogPos c = Fit(text, caret_);
    const auto lineSize = [&](std::size_t index) { return text.Line(index).size(); };
    bool vertical = false;
    switch (move) {
    case Move::Left:
        if (!extend && !Empty()) c = First();
        else if (c.byte > 0) c.byte = Before(text.Line(c.line), c.byte);
        else if (c.line > 0) c = {c.line - 1, lineSize(c.line - 1)};
        break;
    case Move::Right:
        if (!extend && !Empty()) {
            c = Last();
        } else {
            const std::string_view line = text.Line(c.line);
            if (c.byte < line.size()) c.byte += CharLen(line, c.byte);
            else if (c.line + 1 < count) c = {c.line + 1, 0};
        }
        break;
    case Move::WordLeft:
        if (c.byte == 0) {
            if (c.line > 0) c = {c.line - 1, lineSize(c.line - 1)};
        } else {
            // Back over blanks, then to the start of the word before them.
            const std::string_view line = text.Line(c.line);
            const std::vector<Run> runs = Runs(line);
            const Run* run = &RunAt(runs, Before(line, c.byte));
            if (run->blank && run->from > 0) run = &RunAt(runs, Before(line, run->from));
            c.byte = run->from;
        }
        break;
    case Move::WordRight: {
        const std::string_view line = text.Line(c.line);
        if (c.byte == line.size()) {
            if (c.line + 1 < count) c = {c.line + 1, 0};
        } else {
            // To the end of this word, then over the blanks after it.
            const std::vector<Run> runs = Runs(line);
            const Run* run = &RunAt(runs, c.byte);
            c.byte = run->to;
            if (!run->blank && c.byte < line.size() && RunAt(runs, c.byte).blank) c.byte = RunAt(runs, c.byte).to;
        }
        break;
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const std::size_t by = move == Move::Up || move == Move::Down ? 1 : std::max<std::size_t>(1, pageLines);
        const bool up = move == Move::Up || move == Move::PageUp;
        const std::size_t line = up ? (c.line > by ? c.line - by : 0) : std::min(count - 1, c.line + by);
        c = PosAt(text, line, 2 * goalCell_);
        vertical = true;
        break;
    }
    case Move::LineStart: c.byte = 0; break;
    case Move::LineEnd: c.byte = lineSize(c.line); break;
    case Move::TextStart: c = {}; break;
    case Move::TextEnd: c = {count - 1, lineSize(count - 1)}; break;
    }
    caret_ = c;
    if (!extend) anchor_ = c;
    byWords_ = false;
    if (!vertical) SetGoal(text);
}

void LogSelection::SelectAll(const LogText& text) {
    Reset();
    const std::size_t count = text.LineCount();
    if (count != 0) caret_ = {count - 1, text.Line(count - 1).size()};
    SetGoal(text);
}

AnsiString LogSelection::SelectedText(const LogText& text) const {
    AnsiString out;
    if (Empty() || text.LineCount() == 0) return out;
    // Kept to the lines as they are now, should they have changed.
    LogSelection fitted;
    fitted.anchor_ = Fit(text, First());
    fitted.caret_ = Fit(text, Last());
    std::size_t bytes = 0;
    for (std::size_t i = fitted.anchor_.line; i <= fitted.caret_.line; ++i) {
        const LineSpan span = fitted.InLine(i, text.Line(i).size());
        bytes += span.to - span.from + (span.lineBreak ? 2 : 0);
    }
    out.reserve(bytes);
    for (std::size_t i = fitted.anchor_.line; i <= fitted.caret_.line; ++i) {
        const std::string_view line = text.Line(i);
        const LineSpan span = fitted.InLine(i, line.size());
        out += line.substr(span.from, span.to - span.from);
        if (span.lineBreak) out += "\r\n";
    }
    return out;
}
