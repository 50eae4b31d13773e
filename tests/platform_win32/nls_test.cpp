/*
 * Checks the conversions between byte code pages and UTF-16, and the wide-character functions that
 * classify and compare units. Widen() and Narrow() convert whole strings; the tests for
 * terminators, errors and default characters call the API directly, because they need its length,
 * flag and output arguments. The classification test changes the process's C locale and puts it
 * back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "win32/windows.h"

namespace {

// Asks for the length with no buffer, then converts into a string of that size; both calls must
// agree. The byte count is passed, so no terminator is added. When the first call returns 0, as on
// failure, the result is empty.
std::u16string Widen(UINT codePage, const std::string& bytes, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(n, MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), &out[0], n));
    }
    return out;
}

std::string Narrow(UINT codePage, const std::u16string& text)
{
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(n, WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                                         nullptr, nullptr));
    }
    return out;
}

TEST(NlsTest, Utf8ToUtf16ReplacesEachBrokenPart)
{
    EXPECT_EQ(Widen(CP_UTF8, "a\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80"), u"a\u00e9\u3042\U0001F600");
    // A cut-off sequence becomes one U+FFFD and the 'a' after it survives. The literal is split
    // because \x81a would be read as one escape.
    EXPECT_EQ(Widen(CP_UTF8, "\xe3\x81" "a"), u"\uFFFD" "a");
    EXPECT_EQ(Widen(CP_UTF8, "\xf0\x9f\x98"), u"\uFFFD");
    // C1 cannot start a sequence, and E0 80 (overlong) and ED BF (a surrogate) are no valid
    // beginnings either, so in these three cases each byte gets its own U+FFFD.
    EXPECT_EQ(Widen(CP_UTF8, "\xc1\xbf"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Widen(CP_UTF8, "\xe0\x80\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Widen(CP_UTF8, "\xed\xbf\xbf"), u"\uFFFD\uFFFD\uFFFD");
    // The noncharacter U+FFFF and the highest code point are valid and pass unchanged.
    EXPECT_EQ(Widen(CP_UTF8, "\xef\xbf\xbf\xf4\x8f\xbf\xbf"), u"\uFFFF\U0010FFFF");
}

TEST(NlsTest, Utf16ToUtf8ReplacesLoneSurrogates)
{
    EXPECT_EQ(Narrow(CP_UTF8, u"a\u00e9\u3042\U0001F600"), "a\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80");
    EXPECT_EQ(Narrow(CP_UTF8, std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
    // The halves stand in the wrong order, so they form no pair and each is replaced.
    EXPECT_EQ(Narrow(CP_UTF8, std::u16string{char16_t(0xDC00), char16_t(0xD800)}), "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(Narrow(CP_UTF8, std::u16string{char16_t(0xD800), u'x'}), "\xef\xbf\xbdx");
}

// A length of -1 means up to and including the zero: three units plus one give 4, and in UTF-8,
// where U+00E9 takes two bytes, 5.
TEST(NlsTest, MinusOneIncludesTheTerminator)
{
    char16_t buffer[8];
    EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "ab\xc3\xa9", -1, nullptr, 0));
    EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "ab\xc3\xa9", -1, buffer, 8));
    EXPECT_EQ(std::u16string(buffer), u"ab\u00e9");
    char bytes[8];
    EXPECT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, u"ab\u00e9", -1, bytes, 8, nullptr, nullptr));
    EXPECT_STREQ(bytes, "ab\xc3\xa9");
}

TEST(NlsTest, FailuresSetTheirError)
{
    // Static, because the lambdas below become plain function pointers and so cannot capture
    // locals.
    static char16_t units[2];
    static char bytes[2];
    struct Call {
        const char* name;
        int (*run)();
        DWORD error;
    };
    const Call calls[] = {
        {"short_wide_buffer", [] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, units, 2); },
         ERROR_INSUFFICIENT_BUFFER},
        {"strict_utf8", [] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xe3\x81", 3, units, 2); },
         ERROR_NO_UNICODE_TRANSLATION},
        {"unknown_flag", [] { return MultiByteToWideChar(CP_UTF8, 0x1, "a", 1, units, 2); }, ERROR_INVALID_FLAGS},
        {"unknown_page", [] { return MultiByteToWideChar(12345, 0, "a", 1, units, 2); }, ERROR_INVALID_PARAMETER},
        {"no_text", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, units, 2); }, ERROR_INVALID_PARAMETER},
        {"no_length", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, units, 2); }, ERROR_INVALID_PARAMETER},
        {"no_buffer", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 2); }, ERROR_INVALID_PARAMETER},
        {"short_byte_buffer", [] { return WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, bytes, 1, nullptr, nullptr); },
         ERROR_INSUFFICIENT_BUFFER},
        {"strict_utf16",
         [] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, bytes, 2, nullptr, nullptr); },
         ERROR_NO_UNICODE_TRANSLATION},
        {"utf8_default_char", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 2, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"code_page_flags", [] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 2, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    for (const Call& c : calls) {
        // Cleared first, so that an error left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(0, c.run()) << c.name;
        EXPECT_EQ(c.error, GetLastError()) << c.name;
    }
}

TEST(NlsTest, CodePagesUseTheirDefaultCharacter)
{
    EXPECT_EQ(Widen(CP_ACP, "\x80\xe9"), u"\u20ac\u00e9");
    // The OEM page acts as code page 437 here, where 0x82 is U+00E9; in the ANSI page above that
    // is 0xE9.
    EXPECT_EQ(Widen(CP_OEMCP, "\x82"), u"\u00e9");
    char bytes[4] = {};
    BOOL used = FALSE;
    EXPECT_EQ(3, WideCharToMultiByte(1252, 0, u"\u20ac\u3042\u00e9", 3, bytes, 4, nullptr, &used));
    EXPECT_EQ(std::string(bytes, 3), "\x80?\xe9");
    EXPECT_TRUE(used);
    EXPECT_EQ(1, WideCharToMultiByte(437, 0, u"\u3042", 1, bytes, 4, "#", &used));
    EXPECT_EQ(bytes[0], '#');
    // used was last seen TRUE, so this checks that a call which replaces nothing writes FALSE.
    EXPECT_EQ(1, WideCharToMultiByte(437, 0, u"\u00e9", 1, bytes, 4, "#", &used));
    EXPECT_EQ(bytes[0], '\x82');
    EXPECT_FALSE(used);
}

// The bytes 0x80 to 0x9F of code page 1252, both ways. The five bytes the
// code page leaves undefined stand for the C1 control of the same number, as
// on Windows, so every byte comes back as it went.
TEST(NlsTest, CodePage1252HighBytesBothWays)
{
    // Indexed by byte minus 0x80: entry 0 is the euro sign for 0x80, entry 31 is U+0178 for 0x9F.
    const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        const std::string byte(1, static_cast<char>(0x80 + i));
        const std::u16string unit(1, expected[i]);
        EXPECT_EQ(Widen(CP_ACP, byte), unit) << std::hex << 0x80 + i;
        EXPECT_EQ(Narrow(CP_ACP, unit), byte) << std::hex << 0x80 + i;
    }
    // Latin-1 above them is itself; U+0080 has no byte of its own.
    EXPECT_EQ(Widen(1252, "\xA0\xE9\xFF"), u"\u00A0\u00E9\u00FF");
    EXPECT_EQ(Narrow(1252, u"\u00A0\u00E9\u00FF\u0080"), "\xA0\xE9\xFF?");
}

TEST(WideCrtTest, ClassifiesUnitsWhateverTheLocale)
{
    // Copied, since a later setlocale call may overwrite the string it returned.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        // A locale the machine lacks is skipped.
        if (!std::setlocale(LC_ALL, locale)) continue;
        for (char16_t c : {u'a', u'Z', u'\u00e9', u'\u00df', u'\u03b1', u'\u0436', u'\u3042', u'\u30ab', u'\u6f22'})
            EXPECT_TRUE(crt::iswalpha(c)) << std::hex << static_cast<int>(c) << " " << locale;
        for (char16_t c : {u'1', u' ', u'-', u'\u2013', u'\u3001', u'\uFF10', char16_t(0xD800), u'\0'})
            EXPECT_FALSE(crt::iswalpha(c)) << std::hex << static_cast<int>(c) << " " << locale;
        for (char16_t c : {u'0', u'9', u'\uFF10', u'\uFF19'}) EXPECT_TRUE(crt::iswdigit(c)) << locale;
        // '/' and ':' are the neighbours of '0' and '9', so a range off by one shows here.
        // Fullwidth digits count as digits above; superscript two and an ideograph do not.
        for (char16_t c : {u'a', u'/', u':', u'\u00b2', u'\u4e00'}) EXPECT_FALSE(crt::iswdigit(c)) << locale;
        EXPECT_TRUE(crt::iswspace(u'\u3000'));
        EXPECT_FALSE(crt::iswspace(u'x'));
    }
    std::setlocale(LC_ALL, old.c_str());
}

TEST(WideCrtTest, ComparesUnits)
{
    EXPECT_EQ(0, crt::wcscmp(u"abc", u"abc"));
    EXPECT_LT(crt::wcscmp(u"ab", u"abc"), 0);
    EXPECT_GT(crt::wcscmp(u"\uFFFF", u"a"), 0);  // units compare unsigned
    EXPECT_EQ(3u, crt::wcslen(u"a\u00e9\u3042"));
    // Five units end at the hyphen; the sixth is where x and y differ.
    EXPECT_EQ(0, _wcsnicmp(u"NERU-x", u"neru-y", 5));
    EXPECT_NE(0, _wcsnicmp(u"NERU-x", u"neru-y", 6));
    EXPECT_EQ(0, _wcsnicmp(u"\u306d\u308b", u"\u306d\u308b", 2));
    EXPECT_NE(0, _wcsnicmp(u"\u00c9", u"\u00e9", 1));  // only A to Z fold
    EXPECT_EQ(0, _wcsnicmp(u"ab", u"AB", 10));          // stops at the end
    EXPECT_LT(_wcsnicmp(u"ab", u"abc", 10), 0);
    EXPECT_EQ(0, _wcsicmp(u"Hello", u"hELLO"));
}

}  // namespace
