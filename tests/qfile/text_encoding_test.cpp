/*
 * Checks conversion between code-page bytes and UTF-8 in both directions, and which encoding names
 * can be opened. The directions treat trouble differently: decoding puts a replacement character
 * for a byte that has no meaning, while encoding returns no value when the text can't be held.
 * Opening gives an optional too, so an unusable name shows up there. The last test watches through
 * a process-wide trace when converters are opened, and has to remove that trace itself.
 */
#include "qfile/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
    const char* Encoding;
    const char* Bytes;
    const char* Utf8;
};

// Each row is checked both ways, so its bytes must be exactly those the encoder writes, not just
// some that decode to the text. The strings end at their first NUL, so a row can't hold a zero
// byte.
TEST(TextCodec, DecodesEachCodePageToUtf8AndBack) {
    const DecodeCase cases[] = {
        {"windows-1251", "\xD1\xC1\xC5\xD0 \xC1\xC0\xCD\xCA", "СБЕР БАНК"},
        {"CP1251", "\xE3\xe0\xe7\xef\xf0\xee\xec", "газпром"},
        {"windows-1252", "CAF\xC9 \x80 \xDF", "CAFÉ € ß"},
        {"windows-1250", "\x8A\x9E", "Šž"},
        {"windows-1253", "\xC1\xD8", "ΑΨ"},
        {"windows-1254", "\xDE\xF0", "Şğ"},
        {"windows-1256", "\xC7", "ا"},
        {"windows-1257", "\xD0", "Š"},
        {"ISO-8859-1", "\xE9", "é"},
        {"ISO-8859-2", "\xA9", "Š"},
        {"ISO-8859-5", "\xB1", "Б"},
        {"ISO-8859-7", "\xC1", "Α"},
        {"ISO-8859-9", "\xDE", "Ş"},
        {"windows-1252", "BRK A", "BRK A"},
        {"windows-1252", "", ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Encoding) + " " + c.Utf8);
        const std::optional<qfile::TextCodec> codec = qfile::TextCodec::Open(c.Encoding);
        // ASSERT rather than EXPECT, as the next lines dereference the codec.
        ASSERT_TRUE(codec.has_value());
        EXPECT_EQ(codec->ToUtf8(c.Bytes), c.Utf8);
        EXPECT_EQ(codec->FromUtf8(c.Utf8), std::string(c.Bytes));
    }
}

TEST(TextCodec, EveryOfferedCodePageOpens) {
    for (const qfile::KnownEncoding& known : qfile::KnownEncodings) {
        EXPECT_TRUE(qfile::TextCodec::Open(known.Name).has_value()) << known.Name;
    }
    EXPECT_EQ(qfile::TextCodec::Open(qfile::DefaultEncoding)->Name(), "windows-1252");
}

TEST(TextCodec, BytesWithoutACharacterBecomeTheReplacementCharacter) {
    const qfile::TextCodec cp1252 = *qfile::TextCodec::Open("windows-1252");
    // The literal is split after 81 because a hex escape takes every hex digit that follows, and B
    // is one. EF BF BD is U+FFFD in UTF-8, and each bad byte gives its own: the adjacent 8D and 8F
    // give two.
    EXPECT_EQ(cp1252.ToUtf8("A\x81"
                            "B\x8D\x8F"),
              "A\xEF\xBF\xBD"
              "B\xEF\xBF\xBD\xEF\xBF\xBD");
    const qfile::TextCodec cp1251 = *qfile::TextCodec::Open("windows-1251");
    EXPECT_EQ(cp1251.ToUtf8("\x98Z"), "\xEF\xBF\xBDZ");
}

TEST(TextCodec, TextTheCodePageCannotHoldIsRefused) {
    const qfile::TextCodec latin1 = *qfile::TextCodec::Open("ISO-8859-1");
    // The euro sign is U+20AC, above U+00FF where ISO-8859-1 ends, so there is no value rather
    // than a substitute or a shortened text.
    EXPECT_FALSE(latin1.FromUtf8("€").has_value());
    EXPECT_FALSE(latin1.FromUtf8("СБЕР").has_value());
    EXPECT_FALSE(latin1.FromUtf8("\xC3").has_value());  // cut UTF-8
    EXPECT_FALSE(latin1
                     .FromUtf8("A\xFF"
                               "B")
                     .has_value());  // not UTF-8
    EXPECT_EQ(latin1.FromUtf8("ACME"), "ACME");
}

TEST(TextCodec, OnlyEncodingsThatKeepAsciiOpen) {
    // UTF-16 writes the letter A as two bytes, one of them zero, so ASCII text doesn't keep its
    // bytes. UTF-8 does keep them and opens.
    for (const char* name : {"", "no-such-code-page", "UTF-16", "UTF-32LE", "UCS-2"}) {
        EXPECT_FALSE(qfile::TextCodec::Open(name).has_value()) << name;
    }
    EXPECT_TRUE(qfile::TextCodec::Open("UTF-8").has_value());
}

TEST(TextCodec, LongTextConvertsWhole) {
    const qfile::TextCodec cp1251 = *qfile::TextCodec::Open("windows-1251");
    std::string bytes;
    std::string utf8;
    // Each round adds 2 code-page bytes and 3 of UTF-8, so 10000 bytes become 15000, and output
    // longer than its input must not be cut off.
    for (int i = 0; i < 5000; ++i) {
        bytes += "\xC0z";
        utf8 += "Аz";
    }
    EXPECT_EQ(cp1251.ToUtf8(bytes), utf8);
    EXPECT_EQ(cp1251.FromUtf8(utf8), bytes);
}

}  // namespace

namespace {

TEST(TextCodec, TheConvertersOpenOnlyForTextBeyondAscii) {
    std::vector<std::string> opened;
    // The trace refers to the local vector, so it must be removed before the test returns.
    qfile::SetConverterTrace([&](const std::string& name) { opened.push_back(name); });
    const qfile::TextCodec cp1251 = *qfile::TextCodec::Open("windows-1251");
    EXPECT_EQ(cp1251.ToUtf8("SBER\t1"), "SBER\t1");
    EXPECT_EQ(cp1251.FromUtf8("GAZP"), "GAZP");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(cp1251.ToUtf8("\xD1\xC1"), "СБ");
    EXPECT_EQ(cp1251.FromUtf8("БЕР"), "\xC1\xC5\xD0");
    EXPECT_EQ(cp1251.ToUtf8("\xC5"), "Е");
    // Three conversions in two directions leave one entry: the first text beyond ASCII causes the
    // opening, and the later ones add none.
    EXPECT_EQ(opened, std::vector<std::string>{"windows-1251"});
    // A name that is not offered is tried, and so opened, at once.
    opened.clear();
    EXPECT_TRUE(qfile::TextCodec::Open("CP1251").has_value());
    EXPECT_EQ(opened, std::vector<std::string>{"CP1251"});
    qfile::SetConverterTrace({});
}

}  // namespace
