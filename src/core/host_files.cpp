#include "core/host_files.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
// FILE_ID_INFO, the 128-bit file identity of ReFS, comes with Windows 8.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0602
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#endif

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

void append_utf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::u16string& wide, char32_t code) {
    if (code < 0x10000) {
        wide += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        wide += static_cast<char16_t>(0xD800 | (code >> 10));
        wide += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    }
}

bool is_high_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(char32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// One code point from text at `at`, which moves past it; U+FFFD for a byte
// that starts no well-formed sequence (an overlong form, a value past
// U+10FFFF, a missing continuation). Surrogates pass as code points, so that
// a name with a lone one comes back as it was.
char32_t decode_utf8(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return length == 1 ? lead : REPLACEMENT;
    }
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return REPLACEMENT;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < SMALLEST[length] || code > 0x10FFFF) {
        ++at;
        return REPLACEMENT;
    }
    at += length;
    return code;
}

#ifdef _WIN32

std::wstring wide_name(std::string_view name) {
    std::u16string wide = utf16_from_utf8(name);
    return std::wstring(wide.begin(), wide.end());
}

// A handle that asks for no access to the file's contents: enough to tell
// which file a name reaches, whatever other programs hold it open for.
struct IdentityHandle {
    explicit IdentityHandle(const std::string& name)
        : handle(CreateFileW(wide_name(name).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)),
          error(handle == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
    IdentityHandle(const IdentityHandle&) = delete;
    IdentityHandle& operator=(const IdentityHandle&) = delete;
    ~IdentityHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    bool not_found() const {
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    bool is_device() const { return GetFileType(handle) != FILE_TYPE_DISK; }

    HANDLE handle;
    DWORD error;
};

#endif

}  // namespace

std::string utf8_from_utf16(std::u16string_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t code = wide[i];
        if (is_high_surrogate(code) && i + 1 < wide.size() && is_low_surrogate(wide[i + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[++i] - 0xDC00);
        }
        append_utf8(text, code);
    }
    return text;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (size_t at = 0; at < text.size();) append_utf16(wide, decode_utf8(text, at));
    return wide;
}

namespace {

// A name as the file system's calls take it: wide on Windows.
std::filesystem::path host_path(const std::string& name) {
#ifdef _WIN32
    return std::filesystem::path(wide_name(name));
#else
    return std::filesystem::path(name);
#endif
}

}  // namespace

std::optional<uint64_t> regular_file_size(const std::string& name) {
    std::error_code error;
    std::filesystem::path path = host_path(name);
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    uint64_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return size;
}

#ifdef _WIN32

std::FILE* open_host_file(const std::string& name, const char* mode) {
    return _wfopen(wide_name(name).c_str(), mode[0] == 'r' ? L"rb" : L"wb");
}

// Whether two open files are one: by their 128-bit identities where the file
// system gives them (ReFS needs all 128 bits), else by volume and 64-bit index.
// Neither told: they may be one.
bool same_open_file(HANDLE a, HANDLE b) {
    FILE_ID_INFO id_a;
    FILE_ID_INFO id_b;
    if (GetFileInformationByHandleEx(a, FileIdInfo, &id_a, sizeof id_a) &&
        GetFileInformationByHandleEx(b, FileIdInfo, &id_b, sizeof id_b)) {
        return id_a.VolumeSerialNumber == id_b.VolumeSerialNumber &&
               std::memcmp(&id_a.FileId, &id_b.FileId, sizeof id_a.FileId) == 0;
    }
    BY_HANDLE_FILE_INFORMATION info_a;
    BY_HANDLE_FILE_INFORMATION info_b;
    if (!GetFileInformationByHandle(a, &info_a) || !GetFileInformationByHandle(b, &info_b))
        return true;
    return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
           info_a.nFileIndexLow == info_b.nFileIndexLow;
}

bool may_name_same_file(const std::string& existing, const std::string& other) {
    IdentityHandle second(other);
    if (second.not_found()) return false;
    if (second.handle == INVALID_HANDLE_VALUE) return true;
    if (second.is_device()) return false;  // NUL, CON: no file to mix
    IdentityHandle first(existing);
    if (first.handle == INVALID_HANDLE_VALUE) return true;
    return same_open_file(first.handle, second.handle);
}

void use_binary_standard_streams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

#else

std::FILE* open_host_file(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

bool may_name_same_file(const std::string& existing, const std::string& other) {
    std::error_code error;
    bool same = std::filesystem::equivalent(existing, other, error);
    if (!error) return same;
    // Two devices or pipes (both outputs to /dev/null) are not files whose
    // texts could mix; a name that reaches nothing yet is a new file.
    if (error == std::errc::not_supported) return false;
    std::error_code ignored;
    return std::filesystem::status(other, ignored).type() != std::filesystem::file_type::not_found;
}

void use_binary_standard_streams() {}

#endif
