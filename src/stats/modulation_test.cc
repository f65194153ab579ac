// Tests of the modulation lookup against a plain search of the six names, on every text of up
// to five characters built from the names' own characters and on texts that differ from a name
// in one byte anywhere in the padded field.
#include "stats/modulation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::field_of;

int plain_search(std::string_view text) {
    for (int i = 0; i < modulation_count; ++i) {
        if (text == modulation_names[i]) return i;
    }
    return -1;
}

TEST(ModulationIndex, AgreesWithAPlainSearchOnEveryShortTextOfTheNamesCharacters) {
    const std::string alphabet = "BQPSM8216A";
    std::string text;
    long long texts = 0;
    // Every text of length 0 to 5 over the alphabet, as the digits of a counter.
    for (std::size_t len = 0; len <= 5; ++len) {
        std::size_t total = 1;
        for (std::size_t i = 0; i < len; ++i)
            total *= alphabet.size();
        for (std::size_t n = 0; n < total; ++n) {
            text.clear();
            for (std::size_t i = 0, rest = n; i < len; ++i, rest /= alphabet.size())
                text += alphabet[rest % alphabet.size()];
            ASSERT_EQ(modulation_index(field_of(text)), plain_search(text)) << "\"" << text << "\"";
            ++texts;
        }
    }
    EXPECT_EQ(texts, 111111);
}

TEST(ModulationIndex, ANameWithAnyByteChangedIsNoName) {
    for (int i = 0; i < modulation_count; ++i) {
        const std::string name = modulation_names[i];
        ASSERT_EQ(modulation_index(field_of(name)), i) << name;
        // Each of the nine places a field may fill, set to a few bytes that no name has there.
        for (std::size_t at = 0; at < 9; ++at) {
            for (char c : {'\x01', 'x', '\xFF', 'B', '6'}) {
                std::string text = name;
                if (at < text.size()) {
                    text[at] = c;
                } else {
                    text.resize(at, 'M');
                    text += c;
                }
                SCOPED_TRACE("\"" + text + "\"");
                EXPECT_EQ(modulation_index(field_of(text)), plain_search(text));
            }
        }
    }
}

}  // namespace
}  // namespace linkstat
