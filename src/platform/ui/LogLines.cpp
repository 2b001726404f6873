#include "LogLines.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

std::size_t TabCells(std::size_t cell) { return LogTabCells - cell % LogTabCells; }

// Lines that start after `pos`: one per CR LF, lone CR or lone LF.
std::size_t CountBreaks(std::string_view text, std::size_t pos) {
    std::size_t breaks = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '\n') ++breaks;
        else if (text[pos] == '\r' && (pos + 1 == text.size() || text[pos + 1] != '\n')) ++breaks;
    }
    return breaks;
}

// Cuts `text` from `pos` into lines: pushes the start of every line that
// begins after `pos` (`base` + its offset in `text`) and keeps the widest
// line's cells. `cells` is the width of the line `pos` lies in, up to `pos`;
// `lastCells` gets the last line's. The same steps as LogCharAt, with CR
// and LF ending the line: a lead byte before a break stands alone, so no
// character reaches across lines.
void Scan(std::string_view text, std::size_t pos, std::size_t cells, std::size_t base,
          std::vector<std::uint32_t>& starts, std::size_t& maxCells, std::size_t& lastCells) {
    const std::size_t n = text.size();
    while (pos < n) {
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b == '\r' || b == '\n') {
            maxCells = std::max(maxCells, cells);
            pos += (b == '\r' && pos + 1 < n && text[pos + 1] == '\n') ? 2 : 1;
            starts.push_back(static_cast<std::uint32_t>(base + pos));
            cells = 0;
        } else if (IsLeadByte932(b) && pos + 1 < n && !IsBreak(text[pos + 1])) {
            pos += 2;
            cells += 2;
        } else {
            cells += b == '\t' ? TabCells(cells) : 1;
            ++pos;
        }
    }
    maxCells = std::max(maxCells, cells);
    lastCells = cells;
}

std::string_view UpToZero(std::string_view s) { return s.substr(0, s.find('\0')); }

// Bytes of the line break that ends `span` (a line with its break): a line
// holds no CR or LF of its own.
std::size_t BreakLength(std::string_view span) {
    const std::size_t n = span.size();
    if (n >= 2 && span[n - 2] == '\r' && span[n - 1] == '\n') return 2;
    return n != 0 && IsBreak(span[n - 1]) ? 1 : 0;
}

}  // namespace

LogChar LogCharAt(std::string_view line, std::size_t pos, std::size_t cell) {
    const unsigned char b = static_cast<unsigned char>(line[pos]);
    if (IsLeadByte932(b) && pos + 1 < line.size()) return {2, 2};
    return {1, b == '\t' ? TabCells(cell) : 1};
}

std::size_t LogLineCells(std::string_view line) {
    std::size_t cells = 0;
    for (std::size_t pos = 0; pos < line.size();) {
        const LogChar c = LogCharAt(line, pos, cells);
        pos += c.Bytes;
        cells += c.Cells;
    }
    return cells;
}

void LogLines::Reset() {
    selected_ = false;
    anchor_ = 0;
    caret_ = 0;
}

void LogLines::DropText() {
    shared_.reset();
    std::vector<Piece>().swap(pieces_);
    sharedBytes_ = 0;
    AnsiString().swap(text_);
}

void LogLines::Clear() {
    DropText();
    std::vector<std::uint32_t>().swap(starts_);
    maxCells_ = 0;
    lastCells_ = 0;
    Reset();
}

bool LogLines::AddLine(std::string_view line) {
    line = UpToZero(line);
    const bool joinWithBreak = TextLength() != 0 && !EndsWithCrLf();
    const std::size_t added = line.size() + (joinWithBreak ? 2 : 0);
    if (added == 0) return true;
    if (added > maxBytes_ - TextLength()) return false;

    // Room first, so that nothing below can fail once the text has grown.
    const std::size_t needed = starts_.size() + (joinWithBreak ? 1 : 0) + CountBreaks(line, 0) + 1;
    if (starts_.capacity() < needed) starts_.reserve(std::max(needed, starts_.capacity() * 2));
    const std::size_t from = text_.size();
    if (joinWithBreak) text_ += "\r\n";
    try {
        text_.append(line);
    } catch (...) {
        text_.resize(from);
        throw;
    }
    if (starts_.empty()) starts_.push_back(0);
    // The last line goes on from where it ended: the text ended in CR LF
    // (an empty last line) or the new piece starts with CR LF.
    ::Scan(text_, from, lastCells_, sharedBytes_, starts_, maxCells_, lastCells_);
    return true;
}

bool LogLines::EndsWithCrLf() const {
    // The last two bytes may lie in the own text, the last piece or both.
    char last[2] = {0, 0};
    std::size_t need = 2;
    for (std::size_t k = text_.size(); need != 0 && k != 0; --k) last[--need] = text_[k - 1];
    for (auto p = pieces_.rbegin(); need != 0 && p != pieces_.rend(); ++p)
        for (std::size_t k = p->bytes.size(); need != 0 && k != 0; --k) last[--need] = p->bytes[k - 1];
    return need == 0 && last[0] == '\r' && last[1] == '\n';
}

bool LogLines::SetText(AnsiString text) {
    const std::size_t zero = text.find('\0');
    if (zero != AnsiString::npos) text.resize(zero);
    if (text.size() > maxBytes_) return false;

    std::vector<std::uint32_t> starts;
    std::size_t maxCells = 0, lastCells = 0;
    if (!text.empty()) {
        starts.reserve(CountBreaks(text, 0) + 1);
        starts.push_back(0);
        ::Scan(text, 0, 0, 0, starts, maxCells, lastCells);
    }
    DropText();
    text_ = std::move(text);
    starts_ = std::move(starts);
    maxCells_ = maxCells;
    lastCells_ = lastCells;
    Reset();
    return true;
}

bool LogLines::SetBlocks(std::shared_ptr<const TextBlocks> blocks) {
    if (!blocks) return SetText(AnsiString());
    std::vector<std::string_view> pieces = blocks->Pieces();
    // Each block must end a line, and a CR ending one block must not meet
    // an LF starting the next (that CR LF would be one break across two).
    bool shareable = true;
    for (std::size_t i = 0; i < pieces.size() && shareable; ++i) {
        const std::string_view p = pieces[i];
        shareable = IsBreak(p.back()) && !(p.back() == '\r' && i + 1 < pieces.size() && pieces[i + 1][0] == '\n') &&
                    std::memchr(p.data(), '\0', p.size()) == nullptr;
    }
    if (!shareable) return SetText(blocks->Joined());
    if (blocks->Size() > maxBytes_) return false;

    std::vector<Piece> held;
    held.reserve(pieces.size());
    std::vector<std::uint32_t> starts;
    std::size_t breaks = 0;
    for (std::string_view p : pieces) breaks += CountBreaks(p, 0);
    std::size_t maxCells = 0, lastCells = 0, at = 0;
    if (!pieces.empty()) {
        starts.reserve(breaks + 1);
        starts.push_back(0);
    }
    for (std::string_view p : pieces) {
        // Every piece starts a line: the one before ended with its break.
        ::Scan(p, 0, 0, at, starts, maxCells, lastCells);
        held.push_back({p, at});
        at += p.size();
    }
    DropText();
    shared_ = std::move(blocks);
    pieces_ = std::move(held);
    sharedBytes_ = at;
    starts_ = std::move(starts);
    maxCells_ = maxCells;
    lastCells_ = lastCells;
    Reset();
    return true;
}

AnsiString LogLines::Text() const {
    AnsiString text;
    text.reserve(TextLength());
    for (const Piece& p : pieces_) text += p.bytes;
    text += text_;
    return text;
}

std::string_view LogLines::Span(std::size_t index) const {
    const std::size_t start = starts_[index];
    const std::size_t next = index + 1 < starts_.size() ? starts_[index + 1] : TextLength();
    if (start >= sharedBytes_) return std::string_view(text_).substr(start - sharedBytes_, next - start);
    // The piece that holds the line: the last one starting at or before it.
    // A piece ends with a break, so the line ends in it.
    const auto piece = std::prev(std::upper_bound(pieces_.begin(), pieces_.end(), start,
                                                  [](std::size_t at, const Piece& p) { return at < p.start; }));
    const std::size_t end = std::min(next, piece->start + piece->bytes.size());
    return piece->bytes.substr(start - piece->start, end - start);
}

std::string_view LogLines::Line(std::size_t index) const {
    const std::string_view span = Span(index);
    return span.substr(0, span.size() - BreakLength(span));
}

std::string_view LogLines::LineBreak(std::size_t index) const {
    const std::string_view span = Span(index);
    return span.substr(span.size() - BreakLength(span));
}

void LogLines::SelectLine(std::size_t line) {
    if (starts_.empty()) return;
    anchor_ = caret_ = std::min(line, starts_.size() - 1);
    selected_ = true;
}

void LogLines::ExtendSelection(std::size_t line) {
    if (starts_.empty()) return;
    if (!selected_) anchor_ = std::min(caret_, starts_.size() - 1);
    caret_ = std::min(line, starts_.size() - 1);
    selected_ = true;
}

void LogLines::SelectAll() {
    if (starts_.empty()) return;
    anchor_ = 0;
    caret_ = starts_.size() - 1;
    selected_ = true;
}

AnsiString LogLines::SelectedText() const {
    AnsiString text;
    if (!selected_) return text;
    const std::size_t first = SelectionFirst(), last = SelectionLast();
    std::size_t bytes = 2 * (last - first);
    for (std::size_t i = first; i <= last; ++i) bytes += Line(i).size();
    text.reserve(bytes);
    for (std::size_t i = first; i <= last; ++i) {
        if (i != first) text += "\r\n";
        text += Line(i);
    }
    return text;
}
