/*
 * Collects rows in fixed heap blocks and gives them back as views or as one joined string.
 */
#include "TextBlocks.h"

#include <algorithm>
#include <cstring>

// At least one byte.
TextBlocks::TextBlocks(std::size_t blockBytes) : blockBytes_(std::max<std::size_t>(blockBytes, 1)) {}

void TextBlocks::AppendRow(std::string_view row) {
    if (row.empty()) return;
    // Only the last block is tried: with 10-byte blocks, rows of 6 and 5 bytes take two blocks and
    // leave 4 bytes unused.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < row.size()) {
        Block block;
        block.capacity = std::max(blockBytes_, row.size());
        // Left uninitialised: pages never written are never touched.
        block.data.reset(new char[block.capacity]);
        // The sizes change only after this succeeds. Growing the vector moves the owning pointers,
        // not the characters, so views from Pieces stay valid.
        blocks_.push_back(std::move(block));
    }
    Block& last = blocks_.back();
    std::memcpy(last.data.get() + last.size, row.data(), row.size());
    last.size += row.size();
    size_ += row.size();
}

std::vector<std::string_view> TextBlocks::Pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(blocks_.size());
    for (const Block& b : blocks_)
        if (b.size != 0) pieces.emplace_back(b.data.get(), b.size);
    return pieces;
}

AnsiString TextBlocks::Joined() const {
    AnsiString text;
    text.reserve(size_);
    for (const Block& b : blocks_) text.append(b.data.get(), b.size);
    return text;
}
