#pragma once
// A text that its copies share until one of them changes it. The save worker's snapshot of the
// records takes a memo of megabytes this way without copying it on the window's thread; a change
// that comes while the worker still holds the snapshot copies the text then, and only then.
//
// Copies may live on other threads; each object is changed only by the thread that owns it.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class SharedText {
  public:
    SharedText() : text_(std::make_shared<std::wstring>()) {}
    SharedText(std::wstring text) : text_(std::make_shared<std::wstring>(std::move(text))) {}
    SharedText(const wchar_t* text) : text_(std::make_shared<std::wstring>(text)) {}
    // A move shares as a copy does: no object is ever left without a text.
    SharedText(const SharedText&) = default;
    SharedText& operator=(const SharedText&) = default;
    SharedText& operator=(std::wstring text) {
        Overwrite() = std::move(text);
        return *this;
    }
    SharedText& operator=(const wchar_t* text) {
        Overwrite() = text;
        return *this;
    }

    const std::wstring& str() const { return *text_; }
    operator const std::wstring&() const { return *text_; }
    operator std::wstring_view() const { return *text_; }
    size_t size() const { return text_->size(); }
    bool empty() const { return text_->empty(); }
    const wchar_t* c_str() const { return text_->c_str(); }
    wchar_t operator[](size_t i) const { return (*text_)[i]; }

    // The text to change in place; copied first when another copy shares it.
    std::wstring& Edit() {
        if (!Alone()) {
            text_ = std::make_shared<std::wstring>(*text_);
        }
        return *text_;
    }
    // The text to replace whole: its own buffer when no other copy shares it (kept for its room),
    // otherwise a fresh empty one, as nothing of the old text is needed.
    std::wstring& Overwrite() {
        if (!Alone()) {
            text_ = std::make_shared<std::wstring>();
        }
        return *text_;
    }
    bool SharesWith(const SharedText& other) const { return text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedText& a, std::wstring_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const std::wstring& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const wchar_t* b) { return a.str() == b; }

  private:
    // The last other copy let go of the text: what its thread read comes before what this one writes
    // (the count's release on that side, this fence's acquire here).
    bool Alone() const {
        if (text_.use_count() != 1) {
            return false;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }

    std::shared_ptr<std::wstring> text_;
};
