/*
 * Cuts a byte stream into whole messages and frames messages for output. MessageReader::next tries
 * the buffer first and reads from the descriptor when no whole message is there. The bytes read so
 * far, the body length of a header already taken and the skipping after a broken header are kept
 * between calls, so a timeout in the middle of a message loses nothing.
 */
#include "message_framing.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace {

constexpr std::string_view HEADER_END = "\r\n\r\n";
// In lower case, as the comparison folds the text and not the prefix: a capital here would never
// match.
constexpr std::string_view CONTENT_LENGTH = "content-length:";
// A header block longer than this is no header: it is skipped.
constexpr size_t MAX_HEADER_BYTES = 64 * 1024;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t at = 0; at < prefix.size(); ++at) {
        char c = text[at];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[at]) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Digits are checked first, so a sign or a stray letter is refused. A number too large for size_t
// comes back as an error from from_chars, and 67108865 is refused as one more than MAX_BODY_BYTES.
std::optional<size_t> size_of(std::string_view digits) {
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    size_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size() || value > MAX_BODY_BYTES)
        return std::nullopt;
    return value;
}

}  // namespace

// Goes line by line, and the first Content-Length decides even when its value is bad. From
// "Content-Length: 42" the part after the colon is " 42", trimmed to 42.
std::optional<size_t> content_length_of(std::string_view header_block) {
    while (!header_block.empty()) {
        size_t line_end = header_block.find("\r\n");
        std::string_view line = header_block.substr(0, line_end);
        if (starts_with_ignoring_case(line, CONTENT_LENGTH))
            return size_of(trimmed(line.substr(CONTENT_LENGTH.size())));
        if (line_end == std::string_view::npos) break;
        header_block.remove_prefix(line_end + 2);
    }
    return std::nullopt;
}

// After a header whose body size is unknown, the body is skipped by looking
// for the next message's Content-Length header. False while none is in sight.
bool MessageReader::skip_to_next_header() {
    constexpr std::string_view next_header = "Content-Length:";
    size_t found = buffer_.find(next_header);
    if (found == std::string::npos) {
        // Keep what may be the start of the header, cut by the read.
        size_t keep = std::min(buffer_.size(), next_header.size() - 1);
        // At most 14 bytes stay, one fewer than the header's name with its colon. A read that ends
        // in "Content-Le" is thus completed by the next one, and the skipped body does not pile
        // up.
        buffer_.erase(0, buffer_.size() - keep);
        return false;
    }
    // The header itself stays at the front, for take_buffered to parse as usual.
    buffer_.erase(0, found);
    resynchronising_ = false;
    return true;
}

std::optional<ReadResult> MessageReader::take_buffered() {
    if (resynchronising_ && !skip_to_next_header()) return std::nullopt;
    // A known length means that the header is already out of the buffer, which now starts with the
    // body.
    if (!body_length_) {
        size_t header_end = buffer_.find(HEADER_END);
        if (header_end == std::string::npos) {
            if (buffer_.size() <= MAX_HEADER_BYTES) return std::nullopt;
            buffer_.clear();
            resynchronising_ = true;
            return ReadResult{ReadStatus::bad_header, {}, "a header block without its end"};
        }
        std::optional<size_t> length =
            content_length_of(std::string_view(buffer_).substr(0, header_end));
        // The header goes before its length is judged, so a broken one is not found again on the
        // next call.
        buffer_.erase(0, header_end + HEADER_END.size());
        if (!length) {
            resynchronising_ = true;
            return ReadResult{
                ReadStatus::bad_header, {}, "no Content-Length that is a size up to 64 MiB"};
        }
        body_length_ = length;
    }
    if (buffer_.size() < *body_length_) return std::nullopt;
    ReadResult result{ReadStatus::message, buffer_.substr(0, *body_length_), {}};
    buffer_.erase(0, *body_length_);
    body_length_.reset();
    return result;
}

bool MessageReader::read_more(std::optional<std::chrono::steady_clock::time_point> deadline) {
    // A negative timeout makes poll wait without limit.
    int timeout_ms = -1;
    if (deadline) {
        // Rounded up: a wait cut short by a fraction of a millisecond would
        // end before the deadline and be waited again at once.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline -
                                                                 std::chrono::steady_clock::now());
        timeout_ms = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd input{fd_, POLLIN, 0};
    int ready = ::poll(&input, 1, timeout_ms);
    // An interrupted wait counts as progress: next() comes round again with the same deadline, so
    // signals do not lengthen the wait.
    if (ready < 0 && errno == EINTR) return true;
    if (ready == 0) return false;
    char chunk[65536];
    ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) return true;
    // A read error is treated as the end of input. The result is true, so that next() looks at
    // at_end_ rather than reporting a timeout.
    if (got <= 0) {
        at_end_ = true;
        return true;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
}

ReadResult MessageReader::next(std::optional<std::chrono::milliseconds> wait) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // The deadline is fixed once, so input that trickles in cannot put it off.
    if (wait) deadline = std::chrono::steady_clock::now() + *wait;
    for (;;) {
        // Messages that came in one read are handed out one by one before more is read, and also
        // after the input has ended.
        if (std::optional<ReadResult> taken = take_buffered()) return std::move(*taken);
        if (at_end_) {
            // Bytes left over while resynchronising belong to a skipped body, so they do not count
            // as a message cut short.
            bool inside = body_length_.has_value() || (!resynchronising_ && !buffer_.empty());
            return ReadResult{
                ReadStatus::end, {}, inside ? "the input ended inside a message" : ""};
        }
        if (!read_more(deadline)) return ReadResult{ReadStatus::timeout, {}, {}};
    }
}

std::string framed(std::string_view body) {
    std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    message += body;
    return message;
}

bool write_all(int fd, std::string_view bytes) {
    // A write may take just part of the bytes: the rest is offered again until nothing is left.
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}
