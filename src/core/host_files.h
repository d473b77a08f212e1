// The few things ravlin asks of its host's file system, with every file name
// held as UTF-8 text. On Windows a name is turned into the wide name of the
// Win32 calls, so that every name its file systems can hold opens (not only the
// names of the ANSI code page), and the standard streams carry bytes, with no
// CR put before each LF: the outputs are the same bytes on every host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Opens a file for reading ("rb") or writing ("wb"); null when it cannot.
std::FILE* open_host_file(const std::string& name, const char* mode);

// The size of a regular file, or none when the name is not one (a pipe, a
// device, a directory) or cannot be looked at.
std::optional<uint64_t> regular_file_size(const std::string& name);

// Whether `other` may name the file that `existing` names, through another
// spelling, a link or a case-insensitive file system. Only a name that reaches
// no file yet, or a device, is told apart for certain: when the file system
// cannot tell, the answer is yes, so that an output never replaces a file it
// could not be compared with.
bool may_name_same_file(const std::string& existing, const std::string& other);

// Standard output and standard error carry the bytes written to them unchanged.
void use_binary_standard_streams();

// The UTF-8 (WTF-8 for a lone surrogate) of a UTF-16 text, and back: how
// Windows' wide names and command line reach the rest of the program. An
// invalid byte sequence becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view wide);
std::u16string utf16_from_utf8(std::string_view text);
