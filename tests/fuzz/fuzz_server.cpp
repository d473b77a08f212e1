// libFuzzer target: the language server, in process, reading an arbitrary byte
// string as its input stream. The first byte picks what comes before it: with
// its low bit set, an initialize request, the initialized notification and the
// opening of a small document (uri file:///fuzz.asm), so that the rest reaches
// the document's features; the next bit asks for case-sensitive names. Every
// answer the server writes must be a framed JSON message.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "message_framing.h"
#include "server.h"

namespace {

std::string framed_message(std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string prefix(bool case_sensitive) {
    std::string text = framed_message(
        std::string(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)") +
        R"({"processId":null,"rootUri":null,"capabilities":{},"initializationOptions":)" +
        (case_sensitive ? R"({"caseSensitive":true}}})" : R"({}}})"));
    text += framed_message(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    text += framed_message(
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
        R"({"uri":"file:///fuzz.asm","languageId":"z80","version":1,"text":)"
        R"("; a small program\n\tORG 100H\nSTART:\tLD A,(COUNT)\n\tCALL PRINT\n)"
        R"(LOOP\tDJNZ LOOP\n\tJP START\nCOUNT:\tDB 3\nSIZE\tEQU $-START\n)"
        R"(PRINT:\tLD HL,MSG\n\tRET\nMSG:\tDB 'HI',0\n\tLD A,UNKNOWN\n\tEND\n"}}})");
    return text;
}

int memory_file(const char* name) {
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) __builtin_trap();
    return fd;
}

void write_fully(int fd, std::string_view bytes) {
    if (!write_all(fd, bytes)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    int input = memory_file("fuzz-server-input");
    if (flags & 0x01) write_fully(input, prefix((flags & 0x02) != 0));
    write_fully(input, rest);
    if (lseek(input, 0, SEEK_SET) != 0) __builtin_trap();
    int output = memory_file("fuzz-server-output");
    static std::FILE* log = std::fopen("/dev/null", "w");
    if (log == nullptr) __builtin_trap();

    int status = 0;
    {
        Server server(input, output, log);
        status = server.run();
    }
    if (status != 0 && status != 1) __builtin_trap();

    // What it wrote: whole framed messages, each a JSON object.
    if (lseek(output, 0, SEEK_SET) < 0) __builtin_trap();
    MessageReader answers(output);
    for (;;) {
        ReadResult read = answers.next(std::nullopt);
        if (read.status == ReadStatus::end) {
            if (!read.problem.empty()) __builtin_trap();
            break;
        }
        if (read.status != ReadStatus::message) __builtin_trap();
        nlohmann::json answer = nlohmann::json::parse(read.body, nullptr, false);
        if (!answer.is_object() || answer.value("jsonrpc", "") != "2.0") __builtin_trap();
    }
    close(input);
    close(output);
    return 0;
}
