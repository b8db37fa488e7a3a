/*
 * Wide paths are recognised by their two-byte mark, decoded from UTF-16 units of either byte
 * order, and re-encoded to UTF-8. make_wide_path builds the same layout the other way, and the two
 * UTF conversions below serve both directions.
 */
#include "platform/path.h"

#include <cstdint>
#include <optional>

namespace plat {

namespace {

constexpr unsigned char kBomLe[2] = {0xFF, 0xFE};
constexpr unsigned char kBomBe[2] = {0xFE, 0xFF};

// Encodes one code point in 1 to 4 bytes; U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool is_wide_path(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    // Two bytes can be read here: path[0] is not NUL, so path[1] is at least the terminator.
    return is_wide_path(std::string_view(path, 2));
}

bool is_wide_path(std::string_view path) {
    if (path.size() < 2) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(path.data());
    return (p[0] == kBomLe[0] && p[1] == kBomLe[1]) || (p[0] == kBomBe[0] && p[1] == kBomBe[1]);
}

namespace {

// Decodes the units after the mark up to a zero unit, and never past
// `size` bytes when that is known (a last odd byte is no unit).
std::string decode_wide(const unsigned char* p, std::optional<size_t> size) {
    // The mark sets the byte order for every unit: FE FF reads the high byte first.
    const bool big_endian = p[0] == kBomBe[0];
    std::u16string units;
    // With no size the loop ends only at a zero unit; with one, i + 1 < size keeps both bytes of
    // each unit inside it.
    for (size_t i = 2; !size || i + 1 < *size; i += 2) {
        const unsigned char* u = p + i;
        const char16_t unit = big_endian ? static_cast<char16_t>((u[0] << 8) | u[1])
                                         : static_cast<char16_t>(u[0] | (u[1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return utf16_to_utf8(units);
}

}  // namespace

std::string native_path(const char* path) {
    if (path == nullptr) return {};
    if (!is_wide_path(path)) return path;
    return decode_wide(reinterpret_cast<const unsigned char*>(path), std::nullopt);
}

std::string native_path(std::string_view path) {
    if (!is_wide_path(path)) {
        // A narrow path ends at its first NUL, as a C string would.
        return std::string(path.substr(0, path.find('\0')));
    }
    return decode_wide(reinterpret_cast<const unsigned char*>(path.data()), path.size());
}

std::string make_wide_path(std::string_view utf8, bool big_endian) {
    std::string out;
    const unsigned char* bom = big_endian ? kBomBe : kBomLe;
    out.push_back(static_cast<char>(bom[0]));
    out.push_back(static_cast<char>(bom[1]));
    std::u16string units = utf8_to_utf16(utf8);
    // The zero unit lets the result be passed on as a bare pointer, whose decoding stops there.
    units.push_back(0);
    for (char16_t unit : units) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xFF);
        out.push_back(big_endian ? hi : lo);
        out.push_back(big_endian ? lo : hi);
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate is combined only with a low one right after it: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Stays U+FFFD for a byte that starts no sequence, such as a lone continuation byte.
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
        } else if ((c >> 4) == 0xE) {
            len = 3;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text becomes one U+FFFD, and decoding resumes
            // at the next byte.
            if (i + len > text.size()) {
                len = 1;
            } else {
                // The lead byte keeps 8 - (len + 1) bits: mask 0x1F for two bytes, 0x0F for three,
                // 0x07 for four.
                cp = c & (0xFF >> (len + 1));
                for (size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<unsigned char>(text[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // The byte that broke the sequence is not consumed, so it is decoded again
                        // as a start.
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        i += len;
        // Split into a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives 0xD800 + 0x3D and 0xDC00 +
        // 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string to_posix_separators(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Only the first character counts, so a drive-letter path such as C:\x is not absolute here.
bool is_absolute_path(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

}  // namespace plat
