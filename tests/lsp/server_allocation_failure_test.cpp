// The language server when memory runs out: the global operator new is
// replaced by one that fails the Nth allocation (once, or from then on, as when
// memory is truly exhausted), and every allocation of a fixed session over one
// document is failed in turn, in process. No exception may leave the server,
// it must end, and an allocation that fails must not go unnoticed: the request
// it was handling is answered with an internal error, or the server says in its
// log that memory ran out. What it answers otherwise is a result or that error.
//
// One allocation is never failed: the JSON library's destructor of a non-empty
// array or object allocates (it takes the values apart on a vector of its own),
// and a failure there ends the process in std::terminate, the destructor being
// noexcept; no code of the server can answer that. The injector sees it on the
// call stack (the executable exports its symbols for that) and lets such an
// allocation through, counting it.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "message_framing.h"
#include "server.h"
#include "support/failing_allocator.h"

namespace {

// Whether the JSON library's destructor of a value is on the call stack.
bool in_json_destructor() {
    void* frames[64];
    int depth = backtrace(frames, 64);
    char** names = backtrace_symbols(frames, depth);
    if (names == nullptr) return false;
    bool found = false;
    for (int at = 0; at < depth && !found; ++at)
        found = std::strstr(names[at], "json_value7destroy") != nullptr;
    std::free(names);
    return found;
}

}  // namespace

namespace {

using nlohmann::json;

constexpr int INTERNAL_ERROR = -32603;
constexpr int SERVER_NOT_INITIALIZED = -32002;
constexpr int REQUESTS = 7;  // ids 1 to 7

std::string framed_message(const json& message) {
    std::string body = message.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The session: initialize, a document with an error in it, each of the
// document's features, shutdown and exit.
std::string session() {
    const std::string uri = "file:///small.asm";
    const std::string text =
        "\tORG 100H\nSTART:\tLD A,(COUNT)\n\tCALL PRINT\n\tJP START\nCOUNT:\tDB 3\n"
        "PRINT:\tLD HL,START\n\tLD A,NOWHERE\n\tRET\n\tEND\n";
    auto at = [&](int id, const char* method, int line, int character) {
        return json{{"jsonrpc", "2.0"},
                    {"id", id},
                    {"method", method},
                    {"params",
                     {{"textDocument", {{"uri", uri}}},
                      {"position", {{"line", line}, {"character", character}}},
                      {"context", {{"includeDeclaration", true}}}}}};
    };
    std::string input;
    input +=
        framed_message({{"jsonrpc", "2.0"},
                        {"id", 1},
                        {"method", "initialize"},
                        {"params", {{"processId", nullptr}, {"capabilities", json::object()}}}});
    input += framed_message({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", {}}});
    input += framed_message(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params",
          {{"textDocument",
            {{"uri", uri}, {"languageId", "z80"}, {"version", 1}, {"text", text}}}}}});
    input += framed_message(at(2, "textDocument/hover", 1, 10));
    input += framed_message(at(3, "textDocument/definition", 2, 7));
    input += framed_message(at(4, "textDocument/references", 1, 1));
    input += framed_message(at(5, "textDocument/completion", 3, 4));
    input += framed_message({{"jsonrpc", "2.0"},
                             {"id", 6},
                             {"method", "textDocument/documentSymbol"},
                             {"params", {{"textDocument", {{"uri", uri}}}}}});
    input += framed_message({{"jsonrpc", "2.0"}, {"id", 7}, {"method", "shutdown"}});
    input += framed_message({{"jsonrpc", "2.0"}, {"method", "exit"}});
    return input;
}

std::string contents(int fd) {
    std::string text;
    char chunk[4096];
    if (lseek(fd, 0, SEEK_SET) != 0) return text;
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    return text;
}

struct Outcome {
    bool escaped = false;  // an exception left run()
    int status = -1;
    bool failed = false;  // an allocation failed
    long allocations = 0;
    long spared = 0;
    std::vector<json> messages;  // what the server wrote, in order
    bool well_framed = true;
    std::string log;
};

// One whole session, with the allocation after `allowed` others failing.
Outcome run_session(const std::string& input, long allowed, bool keep_failing) {
    Outcome outcome;
    int in = memfd_create("session-input", MFD_CLOEXEC);
    int out = memfd_create("session-output", MFD_CLOEXEC);
    std::FILE* log = std::tmpfile();
    if (in < 0 || out < 0 || log == nullptr || !write_all(in, input) || lseek(in, 0, SEEK_SET) != 0)
        std::abort();

    allocation_injector().spare = in_json_destructor;
    with_failure_after(allowed, keep_failing, [&] {
        try {
            Server server(in, out, log);
            outcome.status = server.run();
        } catch (...) {
            outcome.escaped = true;
        }
    });
    const AllocationInjector& injector = allocation_injector();
    outcome.failed = injector.failed;
    outcome.allocations = injector.allocations;
    outcome.spared = injector.spared;

    std::fflush(log);
    outcome.log = contents(fileno(log));
    std::fclose(log);
    if (lseek(out, 0, SEEK_SET) != 0) std::abort();
    MessageReader reader(out);
    for (;;) {
        ReadResult read = reader.next(std::nullopt);
        if (read.status == ReadStatus::end) {
            if (!read.problem.empty()) outcome.well_framed = false;
            break;
        }
        json message = json::parse(read.body, nullptr, false);
        if (read.status != ReadStatus::message || message.is_discarded()) {
            outcome.well_framed = false;
            break;
        }
        outcome.messages.push_back(std::move(message));
    }
    close(in);
    close(out);
    return outcome;
}

bool logged_out_of_memory(const Outcome& outcome) {
    return outcome.log.find("out of memory") != std::string::npos;
}

// Checks one session with a failure; returns false at the end of the sweep
// (the failure was never reached).
bool check(const Outcome& outcome, const Outcome& clean, long allowed, bool keep_failing) {
    SCOPED_TRACE("allocation " + std::to_string(allowed) +
                 (keep_failing ? " and every one after it" : " alone"));
    EXPECT_FALSE(outcome.escaped);
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
    EXPECT_TRUE(outcome.well_framed);
    if (!outcome.failed) {
        EXPECT_EQ(outcome.messages, clean.messages);
        return false;
    }
    std::map<int64_t, json> answers;
    int internal_errors = 0;
    // After an initialize that ran out of memory, the server waits for another.
    bool initialized = false;
    for (const json& message : outcome.messages)
        if (message.contains("result") && message.value("id", json()) == 1) initialized = true;
    for (const json& message : outcome.messages) {
        if (!message.contains("id")) continue;
        if (!message["id"].is_number_integer()) {
            // Out of memory before its id was read: an error without an id.
            EXPECT_EQ(message["error"]["code"], INTERNAL_ERROR) << message;
            ++internal_errors;
            continue;
        }
        int64_t id = message["id"].get<int64_t>();
        EXPECT_EQ(answers.count(id), 0u) << "answered twice: " << message;
        answers[id] = message;
        if (message.contains("error") && !initialized && id != 1) {
            EXPECT_EQ(message["error"]["code"], SERVER_NOT_INITIALIZED) << message;
        } else if (message.contains("error")) {
            EXPECT_EQ(message["error"]["code"], INTERNAL_ERROR) << message;
            ++internal_errors;
        } else {
            EXPECT_TRUE(message.contains("result")) << message;
        }
    }
    // The failure is told: as an internal error of a request, or in the log;
    // or the server got over it, and its answers are the ones without it.
    EXPECT_TRUE(internal_errors > 0 || logged_out_of_memory(outcome) ||
                outcome.messages == clean.messages)
        << outcome.log;
    if (!keep_failing) {
        // One failure: each request is answered, unless the log says memory ran out.
        if (!logged_out_of_memory(outcome)) {
            EXPECT_EQ(answers.size(), size_t{REQUESTS});
        }
        if (internal_errors == 0 && !logged_out_of_memory(outcome)) {
            EXPECT_EQ(outcome.messages, clean.messages);
        }
    }
    return true;
}

void sweep(bool keep_failing) {
    const std::string input = session();
    // The first session also makes what lives as long as the process (the
    // server's table of handlers): the one after it counts a session's own.
    run_session(input, -1, false);
    const Outcome clean = run_session(input, -1, false);
    ASSERT_FALSE(clean.escaped);
    ASSERT_EQ(clean.status, 0) << clean.log;
    ASSERT_FALSE(clean.failed);
    // Every request answered with a result, and the document's errors published.
    int results = 0;
    bool published = false;
    for (const json& message : clean.messages) {
        if (message.contains("result")) ++results;
        if (message.value("method", "") == "textDocument/publishDiagnostics" &&
            !message["params"]["diagnostics"].empty())
            published = true;
    }
    ASSERT_EQ(results, REQUESTS);
    ASSERT_TRUE(published);
    ASSERT_GT(clean.allocations, 1000);

    long swept = 0;
    long spared = 0;
    for (long allowed = 0;; ++allowed) {
        Outcome outcome = run_session(input, allowed, keep_failing);
        if (outcome.spared > 0 && !outcome.failed) {
            ++spared;  // the allocation to fail was the JSON library's destructor's
            EXPECT_EQ(outcome.messages, clean.messages);
            continue;
        }
        if (!check(outcome, clean, allowed, keep_failing)) break;
        ++swept;
        if (::testing::Test::HasFailure()) break;  // the first failure is enough to read
    }
    EXPECT_EQ(swept + spared, clean.allocations);
    EXPECT_LT(spared, clean.allocations / 2);
    std::printf("allocations swept (%s): %ld failed, %ld of the JSON destructor spared\n",
                keep_failing ? "from then on" : "singly", swept, spared);
}

// nlohmann_json leaves the parts of a value whose construction ran out of
// memory unfreed: LeakSanitizer reports them at the end of the run, though the
// server's answers are right. The release and clang builds run the sweep.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LEAKS_REPORTED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LEAKS_REPORTED = true;
#else
constexpr bool LEAKS_REPORTED = false;
#endif
#else
constexpr bool LEAKS_REPORTED = false;
#endif

void sweep_unless_leaks_are_reported(bool keep_failing) {
    if (LEAKS_REPORTED) {
        GTEST_SKIP() << "skipped: under AddressSanitizer, nlohmann_json's values left half-built "
                        "by a failed allocation are reported as leaks; the release and clang "
                        "builds run this sweep";
    }
    sweep(keep_failing);
}

TEST(ServerAllocationFailure, EachAllocationFailingAloneIsAnsweredOrLogged) {
    sweep_unless_leaks_are_reported(false);
}

TEST(ServerAllocationFailure, EachAllocationFailingFromThenOnEndsTheServer) {
    sweep_unless_leaks_are_reported(true);
}

}  // namespace
