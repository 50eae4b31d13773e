/*
 * Pins the string and byte hashes and the CRC to known values, and compares the CRC with zlib's.
 * Both hashes start at 17 and, for each character, multiply by 65599 and xor it in; they differ in
 * letter case, in where they stop and in bytes above 0x7F.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <zlib.h>

#include "num/crc32.h"

namespace {

struct HashCase {
    const char* text;
    bool caseless;
    uint32_t expected;
};

TEST(HashString, KnownValues)
{
    // Caseless hashing folds to upper case, so "abc" gives the value of "ABC". The last text ends
    // at its embedded zero: one step from 17.
    const HashCase cases[] = {{"", false, 17},
                              {"", true, 17},
                              {"abc", false, 0x2655C4D3},
                              {"abc", true, 0x3637BCF3},
                              {"ABC", true, 0x3637BCF3},
                              {"ABC", false, 0x3637BCF3},
                              {"\xE9", false, 0xFFEEFBC6},
                              {"\xE9", true, 0xFFEEFBC6},  // only a..z fold
                              {"a\0bc", false, 0x00000011u * 65599u ^ 'a'}};
    for (const HashCase& c : cases) EXPECT_EQ(num::HashString(c.text, c.caseless), c.expected) << c.text;
    EXPECT_EQ(num::HashString(std::string("ui/Panel.UI")), num::HashString("UI/PANEL.ui"));
    EXPECT_NE(num::HashString("ui/Panel.UI", false), num::HashString("UI/PANEL.ui", false));
}

TEST(HashBytes, KnownValuesAndTheDifferenceToHashString)
{
    EXPECT_EQ(num::HashBytes("abc", 3), 0x2655C4D3u);
    const uint8_t e9 = 0xE9;
    // 17 * 65599 is 0x0011042F, and xor 0xE9 gives this. HashString sign-extends the byte to
    // 0xFFFFFFE9 first, hence its 0xFFEEFBC6.
    EXPECT_EQ(num::HashBytes(&e9, 1), 0x001104C6u);
    EXPECT_EQ(num::HashBytes(nullptr, 0), 17u);
    EXPECT_EQ(num::HashBytes("a\0b", 3), ((17u * 65599u ^ 'a') * 65599u ^ 0u) * 65599u ^ 'b');
}

TEST(Crc32, TableAndKnownValues)
{
    const num::Crc32& crc = num::Crc32::Instance();
    EXPECT_EQ(crc.TableEntry(1), 0x77073096u);
    EXPECT_EQ(crc.TableEntry(128), 0xEDB88320u);
    EXPECT_EQ(crc.Compute("123456789", 9), 0x340BC6D9u);
    // No input leaves the starting register, as no final inversion follows.
    EXPECT_EQ(crc.Compute(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(&num::Crc32::Instance(), &crc);
}

TEST(Crc32, IsTheComplementOfZlibOverEveryByteValue)
{
    uint8_t bytes[512];
    // 37 is odd, so any 256 entries in a row hold each byte value once.
    for (int i = 0; i < 512; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t length : {1u, 2u, 3u, 100u, 512u})
        EXPECT_EQ(num::Crc32::Instance().Compute(bytes, length), ~static_cast<uint32_t>(crc32(0, bytes, length)))
            << length;
}

TEST(Crc32, StringsAndReflection)
{
    const num::Crc32& crc = num::Crc32::Instance();
    EXPECT_EQ(crc.ComputeString("abc", true), crc.Compute("ABC", 3));
    EXPECT_EQ(crc.ComputeString("abc", false), crc.Compute("abc", 3));
    const std::string longText(5000, 'x');
    EXPECT_EQ(crc.ComputeString(longText.c_str(), false), crc.Compute(longText.data(), longText.size()));
    EXPECT_EQ(num::Crc32::Reflect(1, 8), 0x80u);
    // Bits above the given width are ignored.
    EXPECT_EQ(num::Crc32::Reflect(0xFF01, 8), 0x80u);
    EXPECT_EQ(num::Crc32::Reflect(0x04C11DB7u, 32), 0xEDB88320u);
}

}  // namespace
