#include "LogLines.h"

#include <algorithm>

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
// begins after `pos` and keeps the widest line's cells. `cells` is the width
// of the line `pos` lies in, up to `pos`; `lastCells` gets the last line's.
// The same steps as LogCharAt, with CR and LF ending the line: a lead byte
// before a break stands alone, so no character reaches across lines.
void Scan(std::string_view text, std::size_t pos, std::size_t cells, std::vector<std::uint32_t>& starts,
          std::size_t& maxCells, std::size_t& lastCells) {
    const std::size_t n = text.size();
    while (pos < n) {
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b == '\r' || b == '\n') {
            maxCells = std::max(maxCells, cells);
            pos += (b == '\r' && pos + 1 < n && text[pos + 1] == '\n') ? 2 : 1;
            starts.push_back(static_cast<std::uint32_t>(pos));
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

void LogLines::Clear() {
    AnsiString().swap(text_);
    std::vector<std::uint32_t>().swap(starts_);
    maxCells_ = 0;
    lastCells_ = 0;
    Reset();
}

bool LogLines::AddLine(std::string_view line) {
    line = UpToZero(line);
    const bool endsWithBreak = text_.size() >= 2 && text_.compare(text_.size() - 2, 2, "\r\n") == 0;
    const bool joinWithBreak = !text_.empty() && !endsWithBreak;
    const std::size_t added = line.size() + (joinWithBreak ? 2 : 0);
    if (added == 0) return true;
    if (added > maxBytes_ - text_.size()) return false;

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
    ::Scan(text_, from, lastCells_, starts_, maxCells_, lastCells_);
    return true;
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
        ::Scan(text, 0, 0, starts, maxCells, lastCells);
    }
    text_ = std::move(text);
    starts_ = std::move(starts);
    maxCells_ = maxCells;
    lastCells_ = lastCells;
    Reset();
    return true;
}

std::string_view LogLines::Line(std::size_t index) const {
    const std::size_t start = starts_[index];
    std::size_t end = text_.size();
    if (index + 1 < starts_.size()) {
        // The next line starts after this one's break. A CR LF just before
        // it is one break: a CR followed by LF is never two.
        const std::size_t next = starts_[index + 1];
        end = (next >= 2 && text_[next - 2] == '\r' && text_[next - 1] == '\n') ? next - 2 : next - 1;
    }
    return std::string_view(text_).substr(start, end - start);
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
