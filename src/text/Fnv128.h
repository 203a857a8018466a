#pragma once
// FNV-1a in two lanes for 128 bits, for ids made from content (the same content gives the same id on every
// PC) and for markers that must not tell what they were made from. The second lane starts elsewhere and
// is turned after every byte, so the two lanes never agree; each use keeps its own start and turn, as the
// ids it made are stored.
#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>

class Fnv128 {
  public:
    Fnv128(unsigned long long secondLane, int turn)
        : lanes_{14695981039346656037ULL, secondLane}, turn_(turn) {}

    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            for (unsigned long long& lane : lanes_) {
                lane = (lane ^ bytes[i]) * 1099511628211ULL;
            }
            lanes_[1] = (lanes_[1] << turn_) | (lanes_[1] >> (64 - turn_));
        }
    }
    // The text's length first, so that two texts never run into each other.
    void AddText(std::wstring_view text) {
        const unsigned long long size = text.size();
        Add(&size, sizeof size);
        Add(text.data(), text.size() * sizeof(wchar_t));
    }
    // 32 hexadecimal digits.
    std::wstring Hex() const {
        wchar_t text[40] = {};
        swprintf(text, 40, L"%016llx%016llx", lanes_[0], lanes_[1]);
        return text;
    }

  private:
    unsigned long long lanes_[2];
    int turn_;
};
