#pragma once
// The lines of the log view: the whole text held once, in code page 932
// bytes exactly as an edit control would hold it, plus the offset where
// each line starts. A million-line list costs its bytes and four bytes a
// line: a text handed over with std::move is never copied, and the blocks
// of a made list are shared, the lines being views into them. Lines added
// one by one go into blocks of the log's own, made at their full size and
// never moved, so a long run's log is never copied as it grows.
//
// Lines are cut at CR LF, at a lone CR and at a lone LF. A break at the
// very end starts a last, empty line (an edit control shows one there);
// the empty text has no line at all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/AnsiText.h"
#include "platform/text/TextBlocks.h"
#include "platform/ui/LogText.h"

class LogLines final : public LogText {
public:
    // The most text the lines take: line numbers and the UTF-16 length of
    // the whole text must fit the 32-bit values of scroll bars and window
    // messages.
    static constexpr std::size_t MaxTextBytes = 0x7FFFFFFE;
    // Blocks for added lines start small and double up to this size.
    static constexpr std::size_t OwnBlockBytes = std::size_t{1} << 20;
    explicit LogLines(std::size_t maxTextBytes = MaxTextBytes, std::size_t ownBlockBytes = OwnBlockBytes)
        : maxBytes_(maxTextBytes), blockBytes_(ownBlockBytes) {}
    // The lines are views into what the object holds: it stays where it is.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void Clear();
    // Appends a line as the log's memo always has: after a line break,
    // unless the text is empty or already ends with CR LF (so an empty line
    // added to an empty log adds nothing). A line that would take the text
    // past its limit is refused (false) and nothing changes.
    bool AddLine(std::string_view line);
    // Takes over `text` without copying it (pass it with std::move). A text
    // beyond the limit is refused (false) and the old one stays. Both cut
    // at a zero byte, where an edit control's text would end.
    bool SetText(AnsiString text);
    // The text of `blocks` in order, as SetText would take it, shared: the
    // log keeps the blocks alive and copies nothing. Blocks that a line or
    // a CR LF straddles, or that hold a zero byte, are taken as one copied
    // text instead, so the lines are always those SetText gives.
    bool SetBlocks(std::shared_ptr<const TextBlocks> blocks);

    std::size_t LineCount() const override { return starts_.size(); }
    // Line `index` (< LineCount()) without its line break. Valid until the
    // next change.
    std::string_view Line(std::size_t index) const override;
    // The break after line `index` as the text holds it (CR LF, CR or LF);
    // empty after the last line.
    std::string_view LineBreak(std::size_t index) const;
    // Width in cells of the widest line (LogCharAt).
    std::size_t MaxLineCells() const { return maxCells_; }
    // The whole text as held, lines with their own breaks, in one copy.
    AnsiString Text() const;
    std::size_t TextLength() const { return length_; }

private:
    // A stretch of the text and where it starts in the whole text. Every
    // piece but the last ends with a line break: no line lies in two.
    struct Piece {
        std::string_view bytes;
        std::size_t start;
    };
    // A block of added lines. The 2 bytes left free at its end are kept for
    // the break that ends its last line, should the next line not fit.
    struct OwnBlock {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };

    void DropText();
    // Line `index` with its break.
    std::string_view Span(std::size_t index) const;
    bool EndsWithCrLf() const;
    OwnBlock* LastOwnBlock();
    // Appends to the last piece (an own block with room, or text_), which
    // must be able to take `bytes`, and cuts what it appended into lines.
    void AppendToLastPiece(std::string_view bytes);
    // Starts a new piece with `head` and `rest` in a block made for them.
    void AppendInNewBlock(OwnBlock block, std::string_view head, std::string_view rest);
    OwnBlock MakeBlock(std::size_t bytes) const;

    std::size_t maxBytes_;
    std::size_t blockBytes_;
    // The text, in this order: the shared blocks, a text taken over whole,
    // the own blocks. Offsets in starts_ count from the first piece.
    std::shared_ptr<const TextBlocks> shared_;
    AnsiString text_;
    std::vector<OwnBlock> blocks_;
    std::vector<Piece> pieces_;
    std::size_t length_ = 0;
    std::vector<std::uint32_t> starts_;
    std::size_t maxCells_ = 0;
    std::size_t lastCells_ = 0;  // of the last line, which may still grow
};
