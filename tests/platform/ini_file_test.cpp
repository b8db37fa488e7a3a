/*
 * Tests IniFile: lookup by section and key in any letter case, trimming, quoting, and comment or
 * malformed lines. It checks that the first of duplicate keys wins, and that loading from disk
 * falls back or sets errno when the file is missing or over max_bytes.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/test_support.h"

namespace {

using plat::IniFile;

// Mixes CRLF and LF endings, a line before any section, an indented section header and an unclosed
// one.
constexpr char kSetUp[] =
    "; frame grabber set-up\r\n"
    "orphan=before any section\r\n"
    "[ACQDEVICE1]\r\n"
    "MODULE = pulsaracq.dll \r\n"
    "Board=\"  quoted, with blanks  \"\r\n"
    "Comment=value ; not a comment\r\n"
    "# a comment too\r\n"
    "no equals sign here\r\n"
    "=no key\r\n"
    "Empty=\r\n"
    "Module=second one loses\r\n"
    "\r\n"
    "  [ acqdevice2 ]  \n"
    "MODULE=other.dll\n"
    "[Unclosed\n"
    "key='single'\n"
    "Half=\"open\n";

TEST(IniFile, FindsValuesBySectionAndKeyInAnyCase) {
    const IniFile ini = IniFile::parse(kSetUp);
    // Blanks around a value are trimmed unless it is quoted, and a ';' after the value stays part
    // of it. Single quotes are stripped and an unmatched quote is kept. The first MODULE in a
    // section wins over a later Module.
    const struct {
        const char* section;
        const char* key;
        const char* value;  // null: absent
    } cases[] = {
        {"ACQDEVICE1", "MODULE", "pulsaracq.dll"},
        {"acqdevice1", "module", "pulsaracq.dll"},
        {"ACQDEVICE1", "Board", "  quoted, with blanks  "},
        {"ACQDEVICE1", "Comment", "value ; not a comment"},
        {"ACQDEVICE1", "Empty", ""},
        {"ACQDEVICE2", "Module", "other.dll"},
        {"Unclosed", "KEY", "single"},
        {"Unclosed", "Half", "\"open"},
        {"ACQDEVICE1", "orphan", nullptr},
        {"", "orphan", nullptr},
        {"ACQDEVICE1", "no equals sign here", nullptr},
        {"ACQDEVICE1", "", nullptr},
        {"ACQDEVICE3", "MODULE", nullptr},
    };
    for (const auto& c : cases) {
        const auto value = ini.find(c.section, c.key);
        if (c.value == nullptr) {
            EXPECT_FALSE(value.has_value()) << c.section << "/" << c.key;
        } else {
            EXPECT_EQ(value.value_or("<absent>"), c.value) << c.section << "/" << c.key;
        }
    }
    // get falls back to its default only for an absent key; an empty value is returned as is.
    EXPECT_EQ(ini.get("ACQDEVICE3", "MODULE", "pulsaracq.dll"), "pulsaracq.dll");
    EXPECT_EQ(ini.get("ACQDEVICE1", "Empty", "default"), "");
}

TEST(IniFile, ReadsAFileAndFallsBackWhenItIsMissingOrTooLarge) {
    testing_support::TempDir dir;
    testing_support::write_file(dir.file("PxAcq.ini"), kSetUp);
    EXPECT_EQ(plat::ini_read_string(dir.file("PxAcq.ini").c_str(), "ACQDEVICE1", "MODULE", "x"), "pulsaracq.dll");
    EXPECT_EQ(plat::ini_read_string(dir.file("none.ini").c_str(), "ACQDEVICE1", "MODULE", "x"), "x");
    // errno is cleared so that the ENOENT checked next can only come from load.
    errno = 0;
    EXPECT_FALSE(IniFile::load(dir.file("none.ini").c_str()).has_value());
    EXPECT_EQ(errno, ENOENT);

    testing_support::write_file(dir.file("huge.ini"), std::string(IniFile::max_bytes + 1, ';'));
    EXPECT_FALSE(IniFile::load(dir.file("huge.ini").c_str()).has_value());
    EXPECT_EQ(errno, EFBIG);
}

TEST(IniFile, EmptyAndBlankTextsHoldNothing) {
    // Empty section or key names hold nothing, and a last line without a newline is still read.
    for (const char* text : {"", "\r\n\r\n", "[]\n=\n", "[S]\nk=v"}) {
        const IniFile ini = IniFile::parse(text);
        EXPECT_EQ(ini.find("S", "k").has_value(), std::string_view(text) == "[S]\nk=v") << text;
    }
}

}  // namespace
