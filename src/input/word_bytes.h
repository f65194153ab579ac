// Eight bytes at a time: loads, stores and byte tests on 64-bit words, so that a line is
// classified a word at a time instead of a byte at a time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace linkstat {

// The word tricks below number bytes from the low end.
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
inline constexpr std::uint64_t byte_highs = 0x8080808080808080ull;
inline constexpr std::uint64_t byte_lows = 0x7F7F7F7F7F7F7F7Full;

// 0x80 in every byte of `w` that equals `c`, 0 in the others; exact, no false positives.
inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
    std::uint64_t x = w ^ (byte_ones * c);
    return ~(((x & byte_lows) + byte_lows) | x) & byte_highs;
}

// 0x80 in every byte of `w` below `c` (at most 0x80).
inline std::uint64_t bytes_below(std::uint64_t w, unsigned char c) {
    return ~((w & byte_lows) + byte_ones * (0x80 - c)) & ~w & byte_highs;
}

// 0x80 in every byte of `w` from `low` to `high` inclusive (both below 0x80).
inline std::uint64_t bytes_between(std::uint64_t w, unsigned char low, unsigned char high) {
    std::uint64_t seven = w & byte_lows;
    std::uint64_t at_least_low = seven + byte_ones * (0x80 - low);
    std::uint64_t above_high = seven + byte_ones * (0x7F - high);
    return at_least_low & ~above_high & ~w & byte_highs;
}

// The 0x80 flags of a word gathered into eight bits, bit i for byte i.
inline unsigned byte_flags_to_bits(std::uint64_t flags) {
    return static_cast<unsigned>(((flags >> 7) * 0x0102040810204080ull) >> 56);
}

// A word with its first `n` bytes kept and the others zero (n from 0 to 8).
inline std::uint64_t keep_low_bytes(std::uint64_t w, unsigned n) {
    return n >= 8 ? w : w & ((std::uint64_t{1} << (8 * n)) - 1);
}

}  // namespace linkstat
