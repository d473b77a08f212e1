// A buffered output stream that remembers whether any write to it failed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct OutputFile {
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (owned && file != nullptr) std::fclose(file);
    }

    std::FILE* file = nullptr;
    bool owned = false;       // opened by us, so closed by us (not stdout or stderr)
    bool failed = false;      // a write, flush or close failed
    bool unbuffered = false;  // flush after every write (standard error)
    bool in_memory = false;   // no file: the buffer keeps everything written
    std::string path;         // the name shown when a write fails
    std::string buffer;
};

bool open_output_file(OutputFile& out, const std::string& path);
void attach_output_file(OutputFile& out, std::FILE* file, std::string_view shown_name,
                        bool unbuffered);
// A stream with no file behind it: what is written stays in out.buffer.
void attach_memory_output(OutputFile& out, std::string_view shown_name);
void write_text(OutputFile& out, std::string_view text);
// write_text without the flush check, for a line put together in pieces. A long
// text costs no more than its own size.
void append_text(OutputFile& out, std::string_view text);
void write_char(OutputFile& out, char ch);
void flush_output_file(OutputFile& out);
// For text added to the buffer directly: flushes when the buffer is due.
void after_write(OutputFile& out);
// Flushes and closes the stream; returns false when anything written to it was lost.
bool close_output_file(OutputFile& out);
