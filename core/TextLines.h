#pragma once
// A long list of text lines (UTF-8, without line ends) kept compactly: the
// texts lie one after another in large blocks and each line costs a small
// entry besides its text, so a history of millions of lines takes little
// more memory than its text. Lines may be replaced; the texts they had stay
// in their blocks until the list is cleared.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

class TTextLines {
public:
    TTextLines() = default;
    TTextLines(TTextLines&&) noexcept = default;
    TTextLines& operator=(TTextLines&&) noexcept = default;

    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](size_t i) const;
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }

    // Throws std::bad_alloc when there is no memory for it (a single line
    // is limited to 4 GiB).
    void push_back(std::string_view text);
    // Lines [first, last) give way to `with`, in order.
    void Replace(size_t first, size_t last, const std::vector<std::string_view>& with);
    void clear();

private:
    struct Entry {
        uint32_t block;
        uint32_t offset;
        uint32_t length;
    };
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
        size_t capacity = 0;
    };
    Entry Store(std::string_view text);

    std::vector<Block> blocks_;
    std::deque<Entry> lines_;
};
