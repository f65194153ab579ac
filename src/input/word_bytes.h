// Eight bytes at a time: loads, stores and byte constants of words, for the field conversion's
// lanes, the splitter, the padded compares of calls and modulation names and the times' digits.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace linkstat {

// The word tricks that number bytes from the low end need this; the others hold on either order.
inline constexpr bool words_are_little_endian = std::endian::native == std::endian::little;

inline std::uint64_t load_word(const void* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void store_word(void* p, std::uint64_t w) {
    std::memcpy(p, &w, sizeof w);
}

// The word that a text of at most 8 characters, zero-padded, loads as.
constexpr std::uint64_t text_word(const char* text) {
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size() && text[i]; ++i)
        bytes[i] = text[i];
    return std::bit_cast<std::uint64_t>(bytes);
}

inline constexpr std::uint64_t byte_ones = 0x0101010101010101ull;
inline constexpr std::uint32_t byte_ones32 = 0x01010101u;
inline constexpr std::uint32_t byte_highs32 = 0x80808080u;

// 0x80 in each byte that `highs` marks whose value in `digits` (characters less '0') is above
// 9, in a word or in each lane of a vector: exact in every byte, as its top bit is masked off
// before the add, so that no carry crosses a byte.
template <class W, class M>
W bytes_above_nine(W digits, M highs) {
    return (((digits & ~highs) + (highs >> 7) * 0x76) | digits) & highs;
}

// Each byte of `digits` (values 0 to 9) times ten plus the next higher byte: a pair of digits'
// number in the pair's lower byte. No byte exceeds 99, so no carry crosses a byte.
template <class W>
W digit_pairs(W digits) {
    return digits * 10 + (digits >> 8);
}

}  // namespace linkstat
