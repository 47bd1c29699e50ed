#pragma once
// An 8-bit text field that is empty in almost every record (a spouse, reserved fields):
// one pointer while empty instead of a std::string's 32 bytes, the text on the heap
// otherwise. It reads as a const std::string&.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orlinda {

class TSparseText {
public:
    TSparseText() = default;
    TSparseText(std::string text) { *this = std::move(text); }
    TSparseText(const char* text) : TSparseText(std::string(text)) {}
    TSparseText(const TSparseText& other) : TSparseText(other.str()) {}
    TSparseText(TSparseText&&) noexcept = default;
    TSparseText& operator=(const TSparseText& other) { return *this = other.str(); }
    TSparseText& operator=(TSparseText&&) noexcept = default;
    TSparseText& operator=(std::string text)
    {
        if (text.empty())
            text_.reset();
        else if (text_)
            *text_ = std::move(text);
        else
            text_ = std::make_unique<std::string>(std::move(text));
        return *this;
    }
    TSparseText& operator=(const char* text) { return *this = std::string(text); }
    TSparseText& operator+=(std::string_view more)
    {
        if (!more.empty())
            *this = str() + std::string(more);
        return *this;
    }

    const std::string& str() const { return text_ ? *text_ : Empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !text_; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    void clear() { text_.reset(); }

    friend bool operator==(const TSparseText& a, const TSparseText& b) { return a.str() == b.str(); }
    friend bool operator==(const TSparseText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TSparseText& a, const char* b) { return a.str() == b; }

private:
    static const std::string& Empty()
    {
        static const std::string empty;
        return empty;
    }
    std::unique_ptr<std::string> text_;  // null while empty
};

} // namespace orlinda
