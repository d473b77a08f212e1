// An editor's side of the language server, for the tests: ravlin-lsp started
// with pipes for its standard input and output (stderr to a file), framed
// messages written to it and read back with a time limit, so that a server
// that hangs fails a test instead of stopping the suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

using nlohmann::json;
using std::chrono::milliseconds;

// Long enough for a sanitizer build to assemble a 10 MB document.
inline constexpr milliseconds REPLY_TIME{60000};

class LspClient {
public:
    explicit LspClient(const std::filesystem::path& stderr_path) { start(stderr_path); }
    ~LspClient() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (to_server_ >= 0) ::close(to_server_);
        if (from_server_ >= 0) ::close(from_server_);
    }
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    bool started() const { return child_ > 0; }

    // Writes bytes to the server's input as they are, reading its output
    // meanwhile so that neither side waits for the other with a full pipe.
    bool send_raw(std::string_view bytes) {
        while (!bytes.empty()) {
            pollfd fds[2] = {{to_server_, POLLOUT, 0}, {from_server_, POLLIN, 0}};
            if (::poll(fds, 2, static_cast<int>(REPLY_TIME.count())) <= 0) return false;
            if (fds[1].revents & (POLLIN | POLLHUP)) drain_output();
            if (fds[0].revents & (POLLERR | POLLHUP)) return false;
            if (fds[0].revents & POLLOUT) {
                ssize_t wrote = ::write(to_server_, bytes.data(), bytes.size());
                if (wrote < 0 && errno != EAGAIN && errno != EINTR) return false;
                if (wrote > 0) bytes.remove_prefix(static_cast<size_t>(wrote));
            }
        }
        return true;
    }

    static std::string framed(const json& message) {
        std::string body = message.dump();
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    bool send(const json& message) { return send_raw(framed(message)); }

    bool notify(const std::string& method, json params) {
        return send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    // Sends a request and returns its response, keeping the notifications
    // that came before it; nothing when none came in time.
    std::optional<json> request(const std::string& method, json params) {
        int id = ++last_id_;
        if (!send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}))
            return std::nullopt;
        return response_to(id);
    }

    std::optional<json> response_to(const json& id) {
        for (;;) {
            std::optional<json> message = next_message(REPLY_TIME);
            if (!message) return std::nullopt;
            if (message->contains("id") && (*message)["id"] == id && !message->contains("method"))
                return message;
            notifications_.push_back(std::move(*message));
        }
    }

    // The next message that is not a notification kept earlier.
    std::optional<json> next_response(milliseconds wait = REPLY_TIME) {
        for (;;) {
            std::optional<json> message = next_message(wait);
            if (!message || !message->contains("method")) return message;
            notifications_.push_back(std::move(*message));
        }
    }

    // The first notification of that method, kept or still to come.
    std::optional<json> notification(const std::string& method, milliseconds wait = REPLY_TIME) {
        for (auto kept = notifications_.begin(); kept != notifications_.end(); ++kept) {
            if ((*kept)["method"] == method) {
                json found = std::move(*kept);
                notifications_.erase(kept);
                return found;
            }
        }
        for (;;) {
            std::optional<json> message = next_message(wait);
            if (!message) return std::nullopt;
            if ((*message)["method"] == method) return message;
            notifications_.push_back(std::move(*message));
        }
    }

    // Closes the server's input and waits for it to end: its exit status, or
    // -1 when a signal ended it or it did not end in time.
    int finish(milliseconds wait = REPLY_TIME) {
        if (to_server_ >= 0) ::close(to_server_);
        to_server_ = -1;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            pid_t ended = ::waitpid(child_, &raw, WNOHANG);
            if (ended == child_) {
                child_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            }
            drain_output();
            ::usleep(2000);
        }
        return -1;
    }

private:
    void start(const std::filesystem::path& stderr_path) {
        int input[2];
        int output[2];
        if (::pipe(input) != 0) return;
        if (::pipe(output) != 0) return;
        // A test writing to a server that ended sees EPIPE, not a signal.
        ::signal(SIGPIPE, SIG_IGN);
        std::string program = RAVLIN_LSP_PATH;
        std::string error_file = stderr_path.string();
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            int log = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) ::dup2(log, 2);
            for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
            char* argv[] = {program.data(), nullptr};
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        to_server_ = input[1];
        from_server_ = output[0];
        ::fcntl(to_server_, F_SETFL, O_NONBLOCK);
        ::fcntl(from_server_, F_SETFL, O_NONBLOCK);
    }

    // Takes in what the server has written; notes the end of its output.
    void drain_output() {
        char chunk[65536];
        for (;;) {
            ssize_t got = ::read(from_server_, chunk, sizeof chunk);
            if (got > 0) {
                received_.append(chunk, static_cast<size_t>(got));
                continue;
            }
            if (got == 0) output_ended_ = true;
            return;
        }
    }

    // One framed message taken from what was received, when it is all there.
    std::optional<json> take_message() {
        size_t header_end = received_.find("\r\n\r\n");
        if (header_end == std::string::npos) return std::nullopt;
        constexpr std::string_view name = "Content-Length: ";
        if (received_.compare(0, name.size(), name) != 0) return json("bad framing");
        size_t length = 0;
        std::from_chars(received_.data() + name.size(), received_.data() + header_end, length);
        if (received_.size() < header_end + 4 + length) return std::nullopt;
        json message = json::parse(received_.substr(header_end + 4, length), nullptr, false);
        received_.erase(0, header_end + 4 + length);
        return message;
    }

    std::optional<json> next_message(milliseconds wait) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (std::optional<json> message = take_message()) return message;
            if (output_ended_) return std::nullopt;
            auto left = std::chrono::duration_cast<milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd{from_server_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            drain_output();
        }
    }

    pid_t child_ = -1;
    int to_server_ = -1;
    int from_server_ = -1;
    int last_id_ = 0;
    std::string received_;
    bool output_ended_ = false;
    std::deque<json> notifications_;
};
