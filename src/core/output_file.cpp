#include "core/output_file.h"

#include "core/host_files.h"

namespace {

constexpr size_t FLUSH_THRESHOLD = 1 << 16;
// An unbuffered stream (standard error) is written after every message: with
// room for any short message, reporting a fatal condition, such as a symbol
// table that cannot grow, needs no memory.
constexpr size_t MESSAGE_ROOM = 256;

void write_buffer(OutputFile& out) {
    if (out.buffer.empty()) return;
    if (out.file == nullptr ||
        std::fwrite(out.buffer.data(), 1, out.buffer.size(), out.file) != out.buffer.size()) {
        out.failed = true;
    }
    out.buffer.clear();
}

}  // namespace

bool open_output_file(OutputFile& out, const std::string& path) {
    out.path = path;
    out.file = open_host_file(path, "wb");
    // The buffer here is the stream's only one: each flush is then one write,
    // not a run of the stdio buffer's blocks and its remainder.
    if (out.file != nullptr) std::setvbuf(out.file, nullptr, _IONBF, 0);
    out.owned = out.file != nullptr;
    out.failed = false;
    out.buffer.reserve(FLUSH_THRESHOLD);
    return out.file != nullptr;
}

void attach_output_file(OutputFile& out, std::FILE* file, std::string_view shown_name,
                        bool unbuffered) {
    out.file = file;
    out.owned = false;
    out.failed = false;
    out.unbuffered = unbuffered;
    out.in_memory = false;
    out.path = shown_name;
    if (unbuffered) out.buffer.reserve(MESSAGE_ROOM);
}

// The room for a short message is taken before the stream counts as in
// memory: reporting out of memory there must not need an allocation, and
// libc++'s short string (10 bytes on wasm32) cannot hold the message.
void attach_memory_output(OutputFile& out, std::string_view shown_name) {
    attach_output_file(out, nullptr, shown_name, false);
    out.buffer.reserve(MESSAGE_ROOM);
    out.in_memory = true;
}

void append_text(OutputFile& out, std::string_view text) {
    std::string& buffer = out.buffer;
    if (text.size() > buffer.capacity() - buffer.size() && text.size() > buffer.size()) {
        // Growth by doubling would reserve twice a long text (a listed line of
        // megabytes): room for it and the little that follows instead.
        buffer.reserve(buffer.size() + text.size() + MESSAGE_ROOM);
    }
    buffer.append(text);
}

void write_text(OutputFile& out, std::string_view text) {
    append_text(out, text);
    after_write(out);
}

void after_write(OutputFile& out) {
    if (out.in_memory) return;
    if (out.unbuffered || out.buffer.size() >= FLUSH_THRESHOLD) flush_output_file(out);
}

void write_char(OutputFile& out, char ch) {
    out.buffer.push_back(ch);
    if (out.in_memory) return;
    if (out.unbuffered || out.buffer.size() >= FLUSH_THRESHOLD) flush_output_file(out);
}

void flush_output_file(OutputFile& out) {
    if (out.in_memory) return;
    write_buffer(out);
    if (out.file != nullptr && std::fflush(out.file) != 0) out.failed = true;
}

bool close_output_file(OutputFile& out) {
    if (out.in_memory) return !out.failed;
    if (out.file == nullptr) return !out.failed;
    flush_output_file(out);
    if (out.owned && std::fclose(out.file) != 0) out.failed = true;
    out.file = nullptr;
    out.owned = false;
    return !out.failed;
}
