// The protocol's framing: each message is a header block of lines ending in
// CR LF, a blank line, and a body whose size the Content-Length header gives.
// Only Content-Length is read; other headers are skipped.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The largest body read: a larger Content-Length is taken for a broken header
// rather than waited for.
inline constexpr size_t MAX_BODY_BYTES = size_t{64} << 20;

enum class ReadStatus {
    message,     // body holds a message's body
    bad_header,  // problem says what was wrong; the reader has skipped to the next header
    timeout,     // no whole message arrived in the time given
    end,         // the input ended (problem says so when inside a message)
};

struct ReadResult {
    ReadStatus status = ReadStatus::end;
    std::string body;
    std::string problem;
};

// The Content-Length of a header block (the lines before the blank line), or
// nothing when it has none or its value is not a size up to MAX_BODY_BYTES.
std::optional<size_t> content_length_of(std::string_view header_block);

// Reads framed messages from a file descriptor, buffering what arrives.
class MessageReader {
public:
    explicit MessageReader(int fd) : fd_(fd) {}
    // The next message, waiting no longer than `wait` for it (for ever without).
    ReadResult next(std::optional<std::chrono::milliseconds> wait);

private:
    std::optional<ReadResult> take_buffered();
    bool skip_to_next_header();
    // Reads what is there within the time left: false at a timeout.
    bool read_more(std::optional<std::chrono::steady_clock::time_point> deadline);

    int fd_;
    std::string buffer_;
    std::optional<size_t> body_length_;  // of the message whose header was taken
    bool resynchronising_ = false;       // after a broken header, until the next one
    bool at_end_ = false;
};

// The message as framed for the output.
std::string framed(std::string_view body);

// Writes it all to a file descriptor: false when the output is gone.
bool write_all(int fd, std::string_view bytes);
