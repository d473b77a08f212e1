// The UTF-16 and UTF-8 conversions behind Windows' file names: every name a
// Windows file system can hold (a lone surrogate included) comes back as it
// was, and bytes that are no UTF-8 become U+FFFD rather than other letters.
#include "core/host_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Conversion {
    const char* what;
    std::u16string wide;
    std::string utf8;
};

// The UTF-8 bytes written out by hand from the code points.
const Conversion ROUND_TRIPS[] = {
    {"ASCII", u"prog.asm", "prog.asm"},
    {"two bytes: s with caron", u"\u0161prog", "\xC5\xA1prog"},
    {"Cyrillic", u"\u041F\u0440\u0438", "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"three bytes: the euro sign", u"\u20AC", "\xE2\x82\xAC"},
    {"a pair of surrogates: four bytes", u"\U0001F600.asm", "\xF0\x9F\x98\x80.asm"},
    {"a lone high surrogate", std::u16string(1, char16_t(0xD800)) + u"x", "\xED\xA0\x80x"},
    {"a lone low surrogate at the end", u"x" + std::u16string(1, char16_t(0xDFFF)),
     "x\xED\xBF\xBF"},
    {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
};

TEST(HostFiles, NamesComeBackAsTheyWere) {
    for (const Conversion& c : ROUND_TRIPS) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8_from_utf16(c.wide), c.utf8);
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide);
    }
}

// One U+FFFD for each byte that starts no well-formed sequence.
TEST(HostFiles, BytesThatAreNoUtf8BecomeTheReplacementCharacter) {
    const std::u16string R(1, char16_t(0xFFFD));
    const Conversion cases[] = {
        {"a lone continuation byte", u"a" + R + u"b",
         "a\x80"
         "b"},
        {"an overlong slash", R + R, "\xC0\xAF"},
        {"an overlong three-byte form", R + R + R, "\xE0\x80\xAF"},
        {"past U+10FFFF", R + R + R + R, "\xF4\x90\x80\x80"},
        {"a lead byte F5", R + u"x", "\xF5x"},
        {"a sequence cut short at the end: each byte", u"x" + R + R, "x\xE2\x82"},
        {"a sequence cut short by ASCII", R + u"A",
         "\xE2"
         "A"},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide);
    }
}

}  // namespace
