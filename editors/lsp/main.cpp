// ravlin-lsp: the assembler as a language server, spoken to by an editor over
// standard input and output (docs/EDITORS.md).
#include <csignal>
#include <cstdio>

#include "server.h"

int main() {
    // An editor that goes away closes the pipe: writing then fails with EPIPE
    // and the server ends, rather than being killed in the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
    Server server(0, 1, stderr);
    return server.run();
}
