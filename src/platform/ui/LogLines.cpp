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

void LogLines::DropText() {
    shared_.reset();
    AnsiString().swap(text_);
    std::vector<OwnBlock>().swap(blocks_);
    std::vector<Piece>().swap(pieces_);
    length_ = 0;
}

void LogLines::Clear() {
    DropText();
    std::vector<std::uint32_t>().swap(starts_);
    maxCells_ = 0;
    lastCells_ = 0;
}

LogLines::OwnBlock* LogLines::LastOwnBlock() {
    if (blocks_.empty() || pieces_.empty() || pieces_.back().bytes.data() != blocks_.back().data.get()) return nullptr;
    return &blocks_.back();
}

LogLines::OwnBlock LogLines::MakeBlock(std::size_t bytes) const {
    // Small logs stay small: the first block is a few pages, each next one
    // twice the last, up to the full block size.
    std::size_t capacity = blocks_.empty() ? std::min<std::size_t>(4096, blockBytes_)
                                           : std::min(blockBytes_, 2 * blocks_.back().capacity);
    capacity = std::max(capacity, bytes + 2);
    OwnBlock block;
    block.data.reset(new char[capacity]);
    block.capacity = capacity;
    return block;
}

void LogLines::AppendToLastPiece(std::string_view bytes) {
    Piece& piece = pieces_.back();
    const std::size_t from = piece.bytes.size();
    if (OwnBlock* block = LastOwnBlock()) {
        if (!bytes.empty()) std::memcpy(block->data.get() + block->size, bytes.data(), bytes.size());
        block->size += bytes.size();
        piece.bytes = std::string_view(block->data.get(), block->size);
    } else {
        text_.append(bytes);  // room was made beforehand
        piece.bytes = text_;
    }
    length_ += bytes.size();
    ::Scan(piece.bytes, from, lastCells_, piece.start, starts_, maxCells_, lastCells_);
}

void LogLines::AppendInNewBlock(OwnBlock block, std::string_view head, std::string_view rest) {
    // (memcpy is never handed the null pointer of an empty view)
    if (!head.empty()) std::memcpy(block.data.get(), head.data(), head.size());
    if (!rest.empty()) std::memcpy(block.data.get() + head.size(), rest.data(), rest.size());
    block.size = head.size() + rest.size();
    blocks_.push_back(std::move(block));  // room was made beforehand
    const Piece piece{std::string_view(blocks_.back().data.get(), blocks_.back().size), length_};
    pieces_.push_back(piece);
    length_ += piece.bytes.size();
    ::Scan(piece.bytes, 0, lastCells_, piece.start, starts_, maxCells_, lastCells_);
}

bool LogLines::AddLine(std::string_view line) {
    line = UpToZero(line);
    const bool joinWithBreak = length_ != 0 && !EndsWithCrLf();
    const std::size_t added = line.size() + (joinWithBreak ? 2 : 0);
    if (added == 0) return true;
    if (added > maxBytes_ - length_) return false;

    // Room first, so that nothing below can fail once the text has grown.
    // (A log line seldom holds a break: two quick looks spare the count.)
    const bool breaksInside = !line.empty() && (std::memchr(line.data(), '\n', line.size()) != nullptr ||
                                                std::memchr(line.data(), '\r', line.size()) != nullptr);
    const std::size_t needed =
        starts_.size() + (joinWithBreak ? 1 : 0) + (breaksInside ? CountBreaks(line, 0) : 0) + 1;
    if (starts_.capacity() < needed) starts_.reserve(std::max(needed, starts_.capacity() * 2));
    if (pieces_.size() + 1 > pieces_.capacity()) pieces_.reserve(2 * pieces_.size() + 1);
    if (blocks_.size() + 1 > blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 1);
    OwnBlock* last = LastOwnBlock();
    const bool fits = last && last->capacity - last->size >= added + 2;
    // The last line goes on in its own piece: it is ended there (the break
    // joining the next line), and the new line starts a block of its own.
    const bool endLastLineThere =
        !fits && joinWithBreak && !pieces_.empty() && !IsBreak(pieces_.back().bytes.back());
    OwnBlock fresh;
    if (!fits) {
        if (endLastLineThere && !last) {  // the last piece is text_
            text_.reserve(text_.size() + 2);
            pieces_.back().bytes = text_;
        }
        const std::size_t blockBytes = endLastLineThere ? line.size() : added;
        if (blockBytes != 0) fresh = MakeBlock(blockBytes);
    }

    if (starts_.empty()) starts_.push_back(0);
    if (fits) {
        if (joinWithBreak) AppendToLastPiece("\r\n");
        AppendToLastPiece(line);
    } else if (endLastLineThere) {
        AppendToLastPiece("\r\n");
        if (!line.empty()) AppendInNewBlock(std::move(fresh), {}, line);
    } else {
        // Nothing to end (the text ends with a break, or is empty): a
        // joining break starts a line of its own and may start the block.
        AppendInNewBlock(std::move(fresh), joinWithBreak ? "\r\n" : "", line);
    }
    return true;
}

bool LogLines::EndsWithCrLf() const {
    // The last two bytes may lie in the last piece or the two last ones.
    char last[2] = {0, 0};
    std::size_t need = 2;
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
    std::vector<Piece> pieces;
    pieces.reserve(1);
    DropText();
    text_ = std::move(text);
    if (!text_.empty()) pieces.push_back({text_, 0});
    pieces_ = std::move(pieces);
    length_ = text_.size();
    starts_ = std::move(starts);
    maxCells_ = maxCells;
    lastCells_ = lastCells;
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
    length_ = at;
    starts_ = std::move(starts);
    maxCells_ = maxCells;
    lastCells_ = lastCells;
    return true;
}

AnsiString LogLines::Text() const {
    AnsiString text;
    text.reserve(length_);
    for (const Piece& p : pieces_) text += p.bytes;
    return text;
}

std::string_view LogLines::Span(std::size_t index) const {
    const std::size_t start = starts_[index];
    const std::size_t next = index + 1 < starts_.size() ? starts_[index + 1] : length_;
    if (pieces_.empty()) return {};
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
