#pragma once
// A long text made row by row, such as a file list of a million entries,
// kept in blocks that are never moved or grown once made. Appending copies
// nothing already held: a single string that doubles its buffer copies the
// whole text again each time and, while it does, holds it two or three
// times over.
//
// A row (a line with its break) never straddles two blocks, so every line
// can be looked at where it lies (a log view shares the blocks instead of
// copying them). A row longer than a block gets a block of its own, exactly
// as long as the row.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/AnsiText.h"

class TextBlocks {
public:
    static constexpr std::size_t DefaultBlockBytes = std::size_t{1} << 20;

    explicit TextBlocks(std::size_t blockBytes = DefaultBlockBytes);
    TextBlocks(TextBlocks&&) noexcept = default;
    TextBlocks& operator=(TextBlocks&&) noexcept = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // Appends `row` whole: to the last block when it fits there, else to a
    // new one. On failure (out of memory) nothing is appended.
    void AppendRow(std::string_view row);

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The text in order, one piece per block; no piece is empty.
    std::vector<std::string_view> Pieces() const;
    // The whole text in one string: a copy, for what needs it in one piece.
    AnsiString Joined() const;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };

    std::size_t blockBytes_;
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};
