// The configuration store read from registry export files: the three file
// formats, the value syntax, deletions, the registry's enumeration contract
// and the Windows-1250 text an ANSI reader gets.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/posix/regstore.h"

namespace {

const char kKey[] = "SOFTWARE\\Trelvik\\Test";

// Parses text into a store, makes it current and frees it at the end.
struct StoreScope {
    explicit StoreScope(const std::string& bytes) : store(RegStoreParse(bytes.data(), bytes.size()))
    {
        PlatformUseRegStore(store);
    }
    ~StoreScope()
    {
        PlatformUseRegStore(nullptr);
        RegStoreFree(store);
    }
    RegStore* store;
};

// The data of a value as a string of bytes, or "<status N>" on failure.
std::string ReadValue(const char* path, const char* name, uint32_t bufferSize = 192)
{
    PlatformKey key;
    int32_t status = PlatformOpenKey(path, &key);
    if (status != kStoreOk) return "<no key>";
    std::vector<uint8_t> data(bufferSize);
    uint32_t length = bufferSize;
    status = PlatformQueryValue(key, name, data.data(), &length);
    PlatformCloseKey(key);
    if (status != kStoreOk) return "<status " + std::to_string(status) + ">";
    return std::string((const char*)data.data(), length);
}

std::vector<std::string> ValueNames(const char* path)
{
    std::vector<std::string> names;
    PlatformKey key;
    if (PlatformOpenKey(path, &key) != kStoreOk) return names;
    for (uint32_t i = 0;; ++i) {
        char name[32];
        uint32_t length = sizeof name;
        uint8_t data[192];
        uint32_t size = sizeof data;
        int32_t status = PlatformEnumValue(key, i, name, &length, data, &size);
        if (status == kStoreNoMoreItems) break;
        names.push_back(status == kStoreOk ? std::string(name) : "<more data>");
    }
    return names;
}

std::vector<std::string> SubkeyNames(const char* path, uint32_t bufferSize = 32)
{
    std::vector<std::string> names;
    PlatformKey key;
    if (PlatformOpenKey(path, &key) != kStoreOk) return names;
    for (uint32_t i = 0;; ++i) {
        char name[64];
        uint32_t length = bufferSize;
        int32_t status = PlatformEnumKey(key, i, name, &length);
        if (status == kStoreNoMoreItems) break;
        names.push_back(status == kStoreOk ? std::string(name) : "<more data>");
    }
    return names;
}

std::string Utf16(const std::string& ascii)
{
    std::string out("\xFF\xFE", 2);
    for (size_t i = 0; i < ascii.size();) {
        // The text is UTF-8; only two-byte sequences occur in these tests.
        unsigned c = (unsigned char)ascii[i];
        unsigned cp = c;
        if (c >= 0xC0) {
            cp = (c & 0x1F) << 6 | ((unsigned char)ascii[i + 1] & 0x3F);
            i += 2;
        } else {
            ++i;
        }
        out += (char)(cp & 0xFF);
        out += (char)(cp >> 8);
    }
    return out;
}

const std::string kBody = "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\r\n"
                          "\"text\"=\"k\xC5\x99ov\xC3\xA1k \\\"quoted\\\" back\\\\slash\"\r\n"
                          "@=\"default\"\r\n"
                          "\"number\"=dword:0000012c\r\n"
                          "\"bytes\"=hex:41,42,\\\r\n  43,00\r\n";

TEST(RegStore, ReadsTheThreeFileFormats)
{
    struct Case {
        const char* id;
        std::string bytes;
    } cases[] = {
        {"unicode utf-16le with mark", Utf16("Windows Registry Editor Version 5.00" + kBody)},
        {"unicode header in utf-8", "Windows Registry Editor Version 5.00" + kBody},
        {"unicode header in utf-8 with mark", "\xEF\xBB\xBFWindows Registry Editor Version 5.00" + kBody},
        {"regedit4, 8-bit windows-1250", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\r\n"
                                         "\"text\"=\"k\xF8ov\xE1k \\\"quoted\\\" back\\\\slash\"\r\n@=\"default\"\r\n"
                                         "\"number\"=dword:0000012c\r\n\"bytes\"=hex:41,42,\\\r\n  43,00\r\n"},
    };
    for (const Case& c : cases) {
        StoreScope scope(c.bytes);
        EXPECT_EQ(ReadValue(kKey, "text"), std::string("k\xF8ov\xE1k \"quoted\" back\\slash", 26) + '\0') << c.id;
        EXPECT_EQ(ReadValue(kKey, ""), std::string("default\0", 8)) << c.id;
        EXPECT_EQ(ReadValue(kKey, "NUMBER"), std::string("\x2c\x01\0\0", 4)) << c.id;
        EXPECT_EQ(ReadValue(kKey, "bytes"), std::string("ABC\0", 4)) << c.id;
        EXPECT_EQ(ValueNames(kKey), (std::vector<std::string>{"text", "", "number", "bytes"})) << c.id;
    }
}

TEST(RegStore, WithoutAHeaderTheStoreIsEmpty)
{
    StoreScope scope("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n\"a\"=\"b\"\n");
    EXPECT_EQ(ReadValue(kKey, "a"), "<no key>");
}

TEST(RegStore, SkipsMalformedLinesAndLoadsTheRest)
{
    StoreScope scope("REGEDIT4\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n"
                     "\"good1\"=\"1\"\n"
                     "this line means nothing\n"
                     "\"unterminated=\"x\n"
                     "\"bad dword\"=dword:xyz\n"
                     "\"bad hex\"=hex:4g\n"
                     "\"trailing\"=\"x\" junk\n"
                     "\"comment after\"=\"x\" ; fine\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Empty part]\n"
                     "\"lost\"=\"x\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\n"
                     "\"lost too\"=\"x\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n"
                     "\"good2\"=\"2\"\n");
    EXPECT_EQ(ValueNames(kKey), (std::vector<std::string>{"good1", "comment after", "good2"}));
    uint32_t first = 0;
    EXPECT_EQ(RegStoreSkippedLines(scope.store, &first), 7u);
    EXPECT_EQ(first, 4u);
}

TEST(RegStore, DeletionsAndOtherRoots)
{
    StoreScope scope("REGEDIT4\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\Gone]\n\"a\"=\"1\"\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\Kept]\n\"a\"=\"1\"\n\"b\"=\"2\"\n\"c\"=\"3\"\n"
                     "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\Gone]\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\Kept]\n\"b\"=-\n\"A\"=\"again\"\n"
                     "[HKEY_CURRENT_USER\\SOFTWARE\\Trelvik\\Test\\User]\n\"a\"=\"1\"\n");
    EXPECT_EQ(SubkeyNames(kKey), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(ValueNames("SOFTWARE\\Trelvik\\Test\\Kept"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(ReadValue("SOFTWARE\\Trelvik\\Test\\kept", "a"), std::string("again\0", 6));
    EXPECT_EQ(ReadValue("SOFTWARE\\Trelvik\\Test\\User", "a"), "<no key>");
}

TEST(RegStore, EnumeratesLikeTheRegistry)
{
    StoreScope scope("REGEDIT4\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\b_x]\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\Bz]\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\a]\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test\\ABCDEFGHIJ]\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n"
                     "\"M12\"=\"x\"\n\"a\"=\"y\"\n\"M1\"=\"z\"\n");
    // Subkeys ignoring case, "_" after the letters; values in the file's order.
    EXPECT_EQ(SubkeyNames(kKey), (std::vector<std::string>{"a", "ABCDEFGHIJ", "Bz", "b_x"}));
    EXPECT_EQ(ValueNames(kKey), (std::vector<std::string>{"M12", "a", "M1"}));
    // A name longer than the buffer is "more data", and the enumeration goes on.
    EXPECT_EQ(SubkeyNames(kKey, 9), (std::vector<std::string>{"a", "<more data>", "Bz", "b_x"}));
    // Data longer than the buffer is "more data" too.
    EXPECT_EQ(ReadValue(kKey, "a", 1), "<status 234>");
    EXPECT_EQ(ReadValue(kKey, "a", 2), std::string("y\0", 2));
    EXPECT_EQ(ReadValue(kKey, "missing"), "<status 2>");
}

TEST(RegStore, UnicodeTextOutsideTheCodePageBecomesAQuestionMark)
{
    StoreScope scope("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n"
                     "\"t\"=\"\xE2\x82\xAC \xC5\x99 \xE4\xB8\xAD \xC2\xB0\"\n");  // euro, r caron, a CJK sign, degree
    EXPECT_EQ(ReadValue(kKey, "t"), std::string("\x80 \xF8 ? \xB0\0", 8));
}

TEST(RegStore, RemembersLinesForDiagnostics)
{
    StoreScope scope("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n\"a\"=hex:41,\\\n 42\n\"b\"=\"x\"\n");
    EXPECT_EQ(RegStoreKeyLine(scope.store, kKey), 3u);
    EXPECT_EQ(RegStoreValueLine(scope.store, kKey, "a"), 4u);
    EXPECT_EQ(RegStoreValueLine(scope.store, kKey, "B"), 6u);
    EXPECT_EQ(RegStoreValueLine(scope.store, kKey, "c"), 0u);
}

// A key of many values is searched through its names in order: each value
// is found in any letter case at the line of its last assignment, a name
// that is not there at none, also between and beyond the names there.
TEST(RegStore, RemembersLinesOfAKeyOfManyValues)
{
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n";  // lines 1 and 2
    const int count = 300;
    for (int i = count - 1; i >= 0; --i)
        text += "\"m" + std::to_string(i * 2) + "\"=\"x\"\n";  // line 3 + (count - 1 - i)
    text += "\"M10\"=\"again\"\n";                             // line 3 + count: m10's last assignment
    StoreScope scope(text);
    for (int i = 0; i < count; ++i) {
        const uint32_t line = i == 5 ? 3u + count : 3u + (uint32_t)(count - 1 - i);
        EXPECT_EQ(RegStoreValueLine(scope.store, kKey, ("M" + std::to_string(i * 2)).c_str()), line) << i;
        EXPECT_EQ(RegStoreValueLine(scope.store, kKey, ("m" + std::to_string(i * 2 + 1)).c_str()), 0u) << i;
    }
    EXPECT_EQ(RegStoreValueLine(scope.store, kKey, ""), 0u);
    EXPECT_EQ(RegStoreValueLine(scope.store, kKey, "n"), 0u);
    EXPECT_EQ(RegStoreValueLine(scope.store, kKey, "m"), 0u);
}

// The continuation rule (regstore.h): a value line whose last character
// other than blanks is a backslash outside a quoted text goes on with the
// next line, which replaces the backslash as it stands, leading blanks
// included; a quoted text's escapes count when finding the quotes.
TEST(RegStore, ContinuesValueLinesOutsideQuotedTexts)
{
    const std::string kHead = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelvik\\Test]\n";
    struct Case {
        const char* id;
        std::string lines;
        std::string a;     // the value "a", as ReadValue gives it
        uint32_t skipped;  // lines that did not parse
    } cases[] = {
        {"bytes over three lines", "\"a\"=hex:41,\\\n  42,\\\n  43\n", "ABC", 0},
        {"blanks and CR after the backslash", "\"a\"=hex:41,\\   \r\n  42 \\\r\n,43\r\n", "ABC", 0},
        {"a backslash inside the quotes ends the line", "\"a\"=\"x\\\n\"b\"=\"y\"\n", "<status 2>", 1},
        {"after an escaped backslash the quote closes", "\"a\"=\"x\\\\\"\\\n;comment\n", std::string("x\\\0", 3), 0},
        {"an escaped quote keeps the text open", "\"a\"=\"p\\\"\\\nq\"\n", "<status 2>", 2},
        {"the last line of the file has nothing to join", "\"a\"=hex:41,\\\n", "<status 2>", 1},
        {"a blank line ends the value", "\"a\"=hex:41,\\\n\n  42\n", "A", 1},
    };
    for (const Case& c : cases) {
        StoreScope scope(kHead + c.lines);
        EXPECT_EQ(ReadValue(kKey, "a"), c.a) << c.id;
        uint32_t first;
        EXPECT_EQ(RegStoreSkippedLines(scope.store, &first), c.skipped) << c.id;
    }
    StoreScope scope(kHead + "\"a\"=\"x\\\n\"b\"=\"y\"\n");
    EXPECT_EQ(ReadValue(kKey, "b"), std::string("y\0", 2));
}

}  // namespace
