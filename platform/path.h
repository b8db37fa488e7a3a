// Path texts as the library receives them.
//
// A path whose first two bytes are a UTF-16 byte-order mark (FF FE for
// little-endian, FE FF for big-endian) is a wide-character path: UTF-16 code
// units follow the mark up to a zero unit. Such a path contains NUL bytes, so
// it is never measured with strlen; native_path() decodes it to UTF-8. Any
// other path is used as it is.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// True when `path` starts with a UTF-16 byte-order mark.
bool is_wide_path(const char* path);
// True when `path` starts with a UTF-16 byte-order mark.
bool is_wide_path(std::string_view path);

// The path to hand to the operating system: a wide path decoded to UTF-8,
// any other path copied unchanged. A null path gives an empty text. A wide
// path given as a bare pointer is read up to its zero unit; given with its
// size (std::string, std::string_view) it is never read past that size.
// Names read from text files are narrow: they never come here as wide
// paths (see u_find_narrow_file).
std::string native_path(const char* path);
// native_path of a path given with its size, never read past it.
std::string native_path(std::string_view path);

// Builds a wide path (mark + UTF-16 units + zero unit) from UTF-8 text, as a
// caller holding a wide-character name would pass it.
std::string make_wide_path(std::string_view utf8, bool big_endian = false);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// UTF-8 to UTF-16.
std::u16string utf8_to_utf16(std::string_view text);

// Paths from configuration files and built-in defaults may use Windows
// separators; this turns every backslash into '/'.
std::string to_posix_separators(std::string_view path);

// Whether `path` is absolute: it starts with a separator, '/' or, in a path
// written the Windows way, '\\'. Any other path is relative to some folder.
bool is_absolute_path(std::string_view path);

}  // namespace plat
