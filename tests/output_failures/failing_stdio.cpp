// A library for LD_PRELOAD that makes one output stream of the program under
// test fail, for the output-failure tests. Two environment variables choose:
//   RAVLIN_FAIL_PATH  the path the stream is opened for writing under, or
//                     "stdout" for the standard output
//   RAVLIN_FAIL_CALL  "fclose": closing the stream writes it and reports an
//                     error, as a network file system reports a lost write;
//                     "fflush": every flush of it reports an error, unwritten
// Every other stream, and every other call, goes to the C library untouched.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::FILE* failing_stream = nullptr;

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool call_fails(const char* call) {
    const char* chosen = std::getenv("RAVLIN_FAIL_CALL");
    return chosen != nullptr && std::strcmp(chosen, call) == 0;
}

bool stream_fails(std::FILE* stream) {
    if (stream == nullptr) return false;
    const char* path = std::getenv("RAVLIN_FAIL_PATH");
    if (path != nullptr && std::strcmp(path, "stdout") == 0) return stream == stdout;
    return stream == failing_stream;
}

std::FILE* remember(std::FILE* stream, const char* path, const char* mode) {
    const char* target = std::getenv("RAVLIN_FAIL_PATH");
    if (stream != nullptr && target != nullptr && std::strcmp(path, target) == 0 &&
        mode[0] == 'w') {
        failing_stream = stream;
    }
    return stream;
}

}  // namespace

extern "C" {

std::FILE* fopen(const char* path, const char* mode) {
    static auto real = next_definition<std::FILE* (*)(const char*, const char*)>("fopen");
    return remember(real(path, mode), path, mode);
}

std::FILE* fopen64(const char* path, const char* mode) {
    static auto real = next_definition<std::FILE* (*)(const char*, const char*)>("fopen64");
    return remember(real(path, mode), path, mode);
}

int fflush(std::FILE* stream) {
    static auto real = next_definition<int (*)(std::FILE*)>("fflush");
    if (call_fails("fflush") && stream_fails(stream)) {
        errno = EIO;
        return EOF;
    }
    return real(stream);
}

int fclose(std::FILE* stream) {
    static auto real = next_definition<int (*)(std::FILE*)>("fclose");
    bool fail = call_fails("fclose") && stream_fails(stream);
    if (stream == failing_stream) failing_stream = nullptr;
    int result = real(stream);
    if (!fail) return result;
    errno = EIO;
    return EOF;
}

}  // extern "C"
