#pragma once
// A text field of a record kept in one machine word, for lists of a hundred thousand
// records: nothing at all while empty, a short text (up to 6 bytes, or 2 UTF-16 units)
// inside the word itself, a longer one in a heap block of exactly its length. A
// std::string spends 32 bytes on every field, filled or not, and a heap block as well
// for anything over 15 bytes.
//
// It reads as a string view (or, by conversion, as a std::basic_string copy) and is
// assigned from any text. Texts holding a NUL character keep their length in front of
// the block, so every text comes back exactly as it went in.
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
    TCompactTextOf(TCompactTextOf&& other) noexcept { std::swap(word_, other.word_); }
    ~TCompactTextOf() { Free(); }

    TCompactTextOf& operator=(const TCompactTextOf& other)
    {
        if (this != &other)
            Set(other.view());
        return *this;
    }
    TCompactTextOf& operator=(TCompactTextOf&& other) noexcept
    {
        std::swap(word_, other.word_);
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
        if (word_.bits == 0)
            return {};
        if (IsInline())
            return View(word_.chars + 1, static_cast<size_t>(word_.chars[0]) >> 1);
        const Block b = HeapBlock();
        return b.hasLength ? View(b.chars, b.length) : View(b.chars);
    }
    String str() const { return String(view()); }
    operator View() const { return view(); }
    operator String() const { return str(); }

    bool empty() const { return word_.bits == 0; }
    size_t size() const { return view().size(); }
    const CharT* data() const { return c_str(); }
    // NUL-terminated in every form.
    const CharT* c_str() const
    {
        static constexpr CharT none[1] = {};
        if (word_.bits == 0)
            return none;
        return IsInline() ? word_.chars + 1 : HeapBlock().chars;
    }
    void clear() { Set({}); }

    friend bool operator==(const TCompactTextOf& a, const TCompactTextOf& b) { return a.view() == b.view(); }
    friend bool operator==(const TCompactTextOf& a, View b) { return a.view() == b; }
    friend bool operator==(const TCompactTextOf& a, const String& b) { return a.view() == View(b); }
    friend bool operator==(const TCompactTextOf& a, const CharT* b) { return a.view() == View(b); }

private:
    static constexpr size_t Slots = sizeof(uintptr_t) / sizeof(CharT);
    static constexpr size_t InlineCapacity = Slots - 2; // slot 0 is the mark, one slot the NUL
    static constexpr uintptr_t InlineBit = 1, LengthBit = 2, Marks = 3;

    struct Block {
        const CharT* chars;
        size_t length;
        bool hasLength;
    };

    bool IsInline() const { return (word_.bits & InlineBit) != 0; }

    Block HeapBlock() const
    {
        const bool hasLength = (word_.bits & LengthBit) != 0;
        auto* start = reinterpret_cast<const unsigned char*>(word_.bits & ~Marks);
        if (!hasLength)
            return {reinterpret_cast<const CharT*>(start), 0, false};
        uint32_t length;
        std::memcpy(&length, start, sizeof length);
        return {reinterpret_cast<const CharT*>(start + sizeof(uint32_t)), length, true};
    }

    void Free()
    {
        if (word_.bits != 0 && !IsInline())
            std::free(reinterpret_cast<void*>(word_.bits & ~Marks));
        word_.bits = 0;
    }

    void Set(View text)
    {
        Word next{};
        if (text.empty()) {
        } else if (text.size() <= InlineCapacity) {
            next.chars[0] = static_cast<CharT>(text.size() << 1 | InlineBit);
            std::memcpy(next.chars + 1, text.data(), text.size() * sizeof(CharT));
        } else {
            if (text.size() > UINT32_MAX)
                throw std::length_error("text too long");
            const bool hasLength = text.find(CharT()) != View::npos;
            const size_t head = hasLength ? sizeof(uint32_t) : 0;
            auto* block = static_cast<unsigned char*>(std::malloc(head + (text.size() + 1) * sizeof(CharT)));
            if (!block)
                throw std::bad_alloc();
            if (hasLength) {
                const auto length = static_cast<uint32_t>(text.size());
                std::memcpy(block, &length, sizeof length);
            }
            std::memcpy(block + head, text.data(), text.size() * sizeof(CharT));
            std::memset(block + head + text.size() * sizeof(CharT), 0, sizeof(CharT));
            next.bits = reinterpret_cast<uintptr_t>(block) | (hasLength ? LengthBit : 0);
        }
        Free(); // after the copy: the text may be a view of this very field
        word_ = next;
    }

    union Word {
        uintptr_t bits;
        CharT chars[Slots];
    } word_{};
};

using TCompactText = TCompactTextOf<char>;
using TCompactWideText = TCompactTextOf<char16_t>;

} // namespace orlinda
