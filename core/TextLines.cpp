/*
 * Copies each line's bytes behind the last one in large heap blocks and finds them again through a
 * small entry of block, offset and length. Appending and replacing both go through Store, which
 * only ever fills the last block, so the room left in earlier ones stays unused.
 */
#include "TextLines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr size_t BlockSize = size_t(1) << 20;

}  // namespace

std::string_view TTextLines::operator[](size_t i) const
{
    const Entry& e = lines_[i];
    return std::string_view(blocks_[e.block].data.get() + e.offset, e.length);
}

TTextLines::Entry TTextLines::Store(std::string_view text)
{
    // Entries hold 32-bit numbers. With this limit no block exceeds 4 GiB, so offsets fit as well.
    if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < text.size()) {
        // A line longer than a block gets a block of its own size.
        Block b;
        b.capacity = std::max(BlockSize, text.size());
        b.data.reset(new char[b.capacity]);
        if (blocks_.size() >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
        blocks_.push_back(std::move(b));
    }
    Block& b = blocks_.back();
    // An empty text may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(b.data.get() + b.size, text.data(), text.size());
    const Entry e{static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(b.size),
                  static_cast<uint32_t>(text.size())};
    b.size += text.size();
    return e;
}

void TTextLines::push_back(std::string_view text)
{
    const Entry e = Store(text);
    lines_.push_back(e);
}

void TTextLines::Replace(size_t first, size_t last, const std::vector<std::string_view>& with)
{
    std::vector<Entry> entries;
    entries.reserve(with.size());
    // All texts are stored before the lines change: if memory runs out here, the list still reads
    // as before.
    for (const std::string_view text : with) entries.push_back(Store(text));
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), entries.begin(),
                  entries.end());
}

void TTextLines::clear()
{
    lines_.clear();
    lines_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
}
