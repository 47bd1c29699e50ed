#pragma once
// A text field of a record kept in one machine word, for lists of a hundred thousand
// records: nothing at all while empty, a short text (up to 6 bytes, or 2 UTF-16 units)
// inside the word itself, a longer one in a heap block of exactly its length. A
// std::string spends 32 bytes on every field, filled or not, and a heap block as well
// for anything over 15 bytes.
//
// It reads as a string view (or, by conversion, as a std::basic_string copy) and is
// assigned from any text. A heap block keeps the text's length in front of it, so a view
// costs nothing however long the text, and texts holding a NUL character come back
// exactly as they went in.
//
// The word is kept as characters only; its bits (the inline mark, the block's address)
// are copied out of them, never read through another member of a union.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orlinda {

template <class CharT>
class TCompactTextOf {
    static_assert(std::endian::native == std::endian::little, "the inline mark is the word's lowest bit");

public:
    using String = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;

    TCompactTextOf() noexcept = default;
    TCompactTextOf(View text) { Set(text); }
    TCompactTextOf(const String& text) { Set(text); }
    TCompactTextOf(const CharT* text) { Set(text); }
    TCompactTextOf(const TCompactTextOf& other) { Set(other.view()); }
    TCompactTextOf(TCompactTextOf&& other) noexcept { std::swap(chars_, other.chars_); }
    ~TCompactTextOf() { Free(); }

    TCompactTextOf& operator=(const TCompactTextOf& other)
    {
        if (this != &other)
            Set(other.view());
        return *this;
    }
    TCompactTextOf& operator=(TCompactTextOf&& other) noexcept
    {
        std::swap(chars_, other.chars_);
        return *this;
    }
    TCompactTextOf& operator=(View text)
    {
        Set(text);
        return *this;
    }
    TCompactTextOf& operator=(const String& text) { return *this = View(text); }
    TCompactTextOf& operator=(const CharT* text) { return *this = View(text); }
    TCompactTextOf& operator+=(View more)
    {
        if (!more.empty())
            Set(String(view()) + String(more));
        return *this;
    }

    View view() const
    {
        const uintptr_t bits = Bits();
        if (bits == 0)
            return {};
        if (bits & InlineBit)
            return View(chars_ + 1, static_cast<size_t>(chars_[0]) >> 1);
        const Block b = HeapBlock(bits);
        return View(b.chars, b.length);
    }
    String str() const { return String(view()); }
    operator View() const { return view(); }
    operator String() const { return str(); }

    bool empty() const { return Bits() == 0; }
    size_t size() const { return view().size(); }
    const CharT* data() const { return c_str(); }
    // NUL-terminated in every form.
    const CharT* c_str() const
    {
        static constexpr CharT none[1] = {};
        const uintptr_t bits = Bits();
        if (bits == 0)
            return none;
        return (bits & InlineBit) ? chars_ + 1 : HeapBlock(bits).chars;
    }
    void clear() { Set({}); }

    friend bool operator==(const TCompactTextOf& a, const TCompactTextOf& b) { return a.view() == b.view(); }
    friend bool operator==(const TCompactTextOf& a, View b) { return a.view() == b; }
    friend bool operator==(const TCompactTextOf& a, const String& b) { return a.view() == View(b); }
    friend bool operator==(const TCompactTextOf& a, const CharT* b) { return a.view() == View(b); }

private:
    static constexpr size_t Slots = sizeof(uintptr_t) / sizeof(CharT);
    static constexpr size_t InlineCapacity = Slots - 2; // slot 0 is the mark, one slot the NUL
    static constexpr uintptr_t InlineBit = 1;
    // A heap block: the length, then the characters and a NUL.
    static constexpr size_t Head = sizeof(uint32_t) > alignof(CharT) ? sizeof(uint32_t) : alignof(CharT);

    struct Block {
        const CharT* chars;
        size_t length;
    };

    uintptr_t Bits() const
    {
        uintptr_t bits;
        std::memcpy(&bits, chars_, sizeof bits);
        return bits;
    }

    static Block HeapBlock(uintptr_t bits)
    {
        auto* start = reinterpret_cast<const unsigned char*>(bits);
        uint32_t length;
        std::memcpy(&length, start, sizeof length);
        return {reinterpret_cast<const CharT*>(start + Head), length};
    }

    void Free()
    {
        const uintptr_t bits = Bits();
        if (bits != 0 && !(bits & InlineBit))
            std::free(reinterpret_cast<void*>(bits));
        std::memset(chars_, 0, sizeof chars_);
    }

    void Set(View text)
    {
        alignas(uintptr_t) CharT next[Slots] = {};
        if (text.empty()) {
        } else if (text.size() <= InlineCapacity) {
            next[0] = static_cast<CharT>(text.size() << 1 | InlineBit);
            std::memcpy(next + 1, text.data(), text.size() * sizeof(CharT));
        } else {
            if (text.size() > UINT32_MAX)
                throw std::length_error("text too long");
            auto* block = static_cast<unsigned char*>(std::malloc(Head + (text.size() + 1) * sizeof(CharT)));
            if (!block)
                throw std::bad_alloc();
            const auto length = static_cast<uint32_t>(text.size());
            std::memcpy(block, &length, sizeof length);
            std::memcpy(block + Head, text.data(), text.size() * sizeof(CharT));
            std::memset(block + Head + text.size() * sizeof(CharT), 0, sizeof(CharT));
            const auto bits = reinterpret_cast<uintptr_t>(block);
            std::memcpy(next, &bits, sizeof bits);
        }
        Free(); // after the copy: the text may be a view of this very field
        std::memcpy(chars_, next, sizeof chars_);
    }

    // The inline form's characters, or (copied out) the heap block's address; all zero
    // while empty. malloc's blocks are aligned, so an address never has the inline mark.
    alignas(uintptr_t) CharT chars_[Slots] = {};
};

using TCompactText = TCompactTextOf<char>;
using TCompactWideText = TCompactTextOf<char16_t>;

} // namespace orlinda
