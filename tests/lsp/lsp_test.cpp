// ravlin-lsp over its pipes, as an editor speaks to it. The expected bytes
// are pasmo's for the same source; the columns are counted by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lsp/lsp_client.h"
#include "support/files.h"
#include "support/process.h"

namespace {

// Stands in for the uri argument of the helpers below, so a test names a document only when it
// needs a second one beside PROGRAM.
constexpr const char* URI = "file:///work/prog.asm";

// Line 5 (from 0) has error 6; the rest assembles to 3E 01 CD 05 00 C3 00 01.
constexpr const char* PROGRAM =
    "BDOS    EQU     0005H\n"  // 0
    "        ORG     0100H\n"  // 1
    "START:  LD      A,1\n"    // 2: 0100
    "        CALL    BDOS\n"   // 3: 0102
    "        JP      START\n"  // 4: 0105
    "        LD      A,\n"     // 5: error 6
    "        END\n";

constexpr const char* FIXED_PROGRAM =
    "BDOS    EQU     0005H\n"
    "        ORG     0100H\n"
    "START:  LD      A,1\n"
    "        CALL    BDOS\n"
    "        JP      START\n"
    "        LD      A,2\n"
    "        END\n";

// The double braces matter: nlohmann's json takes a list of pairs that begin with strings as an
// object, here {"uri": ...}.
json text_document(const std::string& uri = URI) { return {{"uri", uri}}; }

// Line and character count from 0, the character in UTF-16 units. Neither is checked here, so
// tests can send -1 or 70000 as they are.
json at(int line, int character, const std::string& uri = URI) {
    return {{"textDocument", text_document(uri)},
            {"position", {{"line", line}, {"character", character}}}};
}

// A range within one line whose end is exclusive: range(0, 0, 3) covers columns 0, 1 and 2, the
// three letters of RET.
json range(int line, int begin, int end) {
    return {{"start", {{"line", line}, {"character", begin}}},
            {"end", {{"line", line}, {"character", end}}}};
}

// Gives each test its own server process and scratch directory. A test calls initialize() first,
// as requests before it are refused, then open(), and then asks about the text. The helpers that
// return json use EXPECT, since gtest's ASSERT macros return from a void function only; they
// therefore go on after a failure and must return something usable.
class Lsp : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = make_scratch_directory("ravlin-lsp-");
        client_ = std::make_unique<LspClient>(scratch_ / "stderr.txt");
        // A fatal failure in SetUp makes gtest skip the test's body, so no test talks to a server
        // that did not start. TearDown still runs.
        ASSERT_TRUE(client_->started());
    }
    void TearDown() override {
        // The client goes before the directory, because the server's standard error is a file in
        // it.
        client_.reset();
        // The path is still empty if SetUp got no directory.
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    }

    // Does the whole handshake: the initialize request, then the initialized notification. Returns
    // the server's result, or null with a failure recorded if no answer came. The options go out
    // as initializationOptions, so they can be set just once for a server.
    json initialize(json options = json::object()) {
        std::optional<json> reply =
            client_->request("initialize", {{"processId", nullptr},
                                            {"capabilities", json::object()},
                                            {"initializationOptions", std::move(options)}});
        EXPECT_TRUE(reply.has_value());
        client_->notify("initialized", json::object());
        return reply ? (*reply)["result"] : json();
    }

    // Opens a document and returns the diagnostics published for it.
    json open(const std::string& text, const std::string& uri = URI) {
        client_->notify("textDocument/didOpen",
                        {{"textDocument",
                          {{"uri", uri}, {"languageId", "z80"}, {"version", 1}, {"text", text}}}});
        // Taking the publication here leaves later calls of notification() to see what follows the
        // opening, such as the diagnostics of a change.
        std::optional<json> published = client_->notification("textDocument/publishDiagnostics");
        EXPECT_TRUE(published.has_value());
        // EXPECT does not stop the function, and an empty optional must not be dereferenced.
        if (!published) return json();
        EXPECT_EQ((*published)["params"]["uri"], uri);
        return (*published)["params"]["diagnostics"];
    }

    // For requests that ought to succeed: a missing answer or an error reply fails the test. Tests
    // that expect an error call client_->request() themselves.
    json result_of(const std::string& method, json params) {
        std::optional<json> reply = client_->request(method, std::move(params));
        EXPECT_TRUE(reply.has_value()) << method << " had no answer";
        // A string, not null, because many tests check for a null result and would otherwise take
        // silence for the right answer.
        if (!reply) return json("no answer");
        EXPECT_FALSE(reply->contains("error")) << reply->dump();
        // If the reply is an error, operator[] adds a null "result" and returns it; the EXPECT
        // above has failed the test by then.
        return (*reply)["result"];
    }

    // Null means that the server has nothing to show there. Otherwise the text is taken out of the
    // hover's contents, so tests compare plain strings.
    json hover_text(int line, int character) {
        json hover = result_of("textDocument/hover", at(line, character));
        return hover.is_null() ? hover : hover["contents"]["value"];
    }

    // The server still answers, and from the document it had.
    void expect_alive() { EXPECT_EQ(hover_text(3, 18), "BDOS = 0005H (5), defined on line 1"); }

    // Holds stderr.txt, which a test may read back. Clients made later in the same test are given
    // the same path.
    std::filesystem::path scratch_;
    // Tests that need several server runs assign a new client here and call initialize() again.
    std::unique_ptr<LspClient> client_;
};

TEST_F(Lsp, InitializeAnnouncesWhatTheServerDoes) {
    json capabilities = initialize()["capabilities"];
    // Change kind 1 is full synchronisation: each didChange carries the whole text, which is how
    // the tests below send theirs.
    EXPECT_EQ(capabilities["textDocumentSync"]["change"], 1);
    EXPECT_EQ(capabilities["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(capabilities["hoverProvider"], true);
    EXPECT_EQ(capabilities["definitionProvider"], true);
    EXPECT_EQ(capabilities["referencesProvider"], true);
    EXPECT_EQ(capabilities["documentSymbolProvider"], true);
    EXPECT_TRUE(capabilities["completionProvider"].is_object());
}

TEST_F(Lsp, AnErrorLineIsPublishedWithTheListingsMessage) {
    initialize();
    // The whole line is marked: 8 spaces, LD, 6 spaces and "A," make 18 columns. The comparison is
    // exact, so an extra field or a second diagnostic would fail it.
    json expected = json::array({{{"range", range(5, 0, 18)},
                                  {"severity", 1},
                                  {"source", "ravlin"},
                                  {"code", 6},
                                  {"message", "Invalid expression syntax"}}});
    EXPECT_EQ(open(PROGRAM), expected);
}

// A mistake ravlin takes without an error is a warning, with the hint's code.
TEST_F(Lsp, HintsArePublishedAsWarnings) {
    initialize();
    // RET in column 1 is a label; the e-acute of "café" (bytes 8 and 9 of line
    // 2, one UTF-16 unit at 8) is dropped from the string.
    json diagnostics = open("RET\n DB \"caf\xC3\xA9\"\n");
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["severity"], 2);
    EXPECT_EQ(diagnostics[0]["code"], "label-is-instruction");
    EXPECT_EQ(diagnostics[0]["range"], range(0, 0, 3));
    EXPECT_EQ(diagnostics[1]["severity"], 2);
    EXPECT_EQ(diagnostics[1]["code"], "string-drops-bytes");
    EXPECT_EQ(diagnostics[1]["range"], range(1, 8, 9));
}

TEST_F(Lsp, ErrorRangesCountUtf16CodeUnits) {
    initialize();
    // An error about no one name marks its line: 24 ASCII bytes, "; " and
    // e-acute (one unit, two bytes) and an emoji beyond the first plane (two
    // units, four bytes): 29 units in 32 bytes.
    json diagnostics = open("        JR      1000H   ; \xC3\xA9\xF0\x9F\x98\x80\n");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]["range"], range(0, 0, 29));
    // JR keeps its displacement in one signed byte, up to 127. From address 0 to 1000H it would be
    // 1000H - 2 = 0FFEH.
    EXPECT_EQ(diagnostics[0]["code"], 2);
    EXPECT_EQ(diagnostics[0]["message"], "Out of range");

    // An undefined symbol marks its name, counted in UTF-16 units after the
    // string's e-acute: bytes 21 to 28, units 20 to 27. (The hint on the
    // dropped bytes comes after the error.)
    diagnostics = open("        DB      '\xC3\xA9',NOWHERE\n", "file:///second.asm");
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics[0]["code"], 5);
    EXPECT_EQ(diagnostics[0]["range"], range(0, 20, 27));
    EXPECT_EQ(diagnostics[0]["message"], "Undefined symbol");
    EXPECT_EQ(diagnostics[1]["code"], "string-drops-bytes");
}

TEST_F(Lsp, ColumnsAfterCharactersBeyondAsciiCountUtf16CodeUnits) {
    initialize();
    // The strings' bytes above 126 make no bytes; the names after them stand
    // at bytes 21 and 23, but at columns 20 (after e-acute, one unit in two
    // bytes) and 21 (after an emoji, two units in four bytes).
    open(
        "BDOS    EQU     5\n"
        "        DB      '\xC3\xA9',BDOS\n"
        "        DB      '\xF0\x9F\x98\x80',BDOS\n");
    // Asked from the name in its EQU line; with the declaration left out, the answer holds just
    // the two operands.
    json params = at(0, 0);
    params["context"] = {{"includeDeclaration", false}};
    EXPECT_EQ(result_of("textDocument/references", params),
              json::array({{{"uri", URI}, {"range", range(1, 20, 24)}},
                           {{"uri", URI}, {"range", range(2, 21, 25)}}}));
    // Column 22 is the D of BDOS. Counted in bytes it would be the comma before the name, so a
    // server that mixed the two up would show the line's bytes instead.
    EXPECT_EQ(hover_text(2, 22), "BDOS = 0005H (5), defined on line 1");
    // The same check for a two-byte character: byte 20 is the comma, column 20 the B of BDOS.
    EXPECT_EQ(hover_text(1, 20), "BDOS = 0005H (5), defined on line 1");
    // Inside the surrogate pair, and on the e-acute: no name there.
    EXPECT_EQ(hover_text(2, 18), "0001: 05");
    EXPECT_EQ(hover_text(1, 17), "0000: 05");
}

TEST_F(Lsp, HoverShowsASymbolsValueOrALinesBytes) {
    initialize();
    open(PROGRAM);
    struct Case {
        int line, character;
        const char* text;
    };
    const Case cases[] = {
        {3, 16, "BDOS = 0005H (5), defined on line 1"},     // at the name's start
        {3, 20, "BDOS = 0005H (5), defined on line 1"},     // just after it
        {4, 18, "START = 0100H (256), defined on line 3"},  // an operand
        {2, 2, "START = 0100H (256), defined on line 3"},   // the label, written with ':'
        {0, 1, "BDOS = 0005H (5), defined on line 1"},      // an EQU's name
        // The mnemonic: no symbol; the address, the bytes, the T-states.
        {2, 9, "0100: 3E 01, 7 T-states"},
        {3, 8, "0102: CD 05 00, 17 T-states"},
        {4, 9, "0105: C3 00 01, 10 T-states"},
        // A column past the line's end stands for its end (after "1").
        {2, 60, "0100: 3E 01, 7 T-states"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hover_text(c.line, c.character), c.text) << c.line << ":" << c.character;
    // A line with no bytes and no name under the cursor has nothing to show.
    EXPECT_TRUE(hover_text(1, 0).is_null());
}

// Both timings of a conditional or repeating instruction; data has none.
TEST_F(Lsp, HoverShowsBothTimingsOfConditionalAndRepeatingInstructions) {
    initialize();
    // DJNZ LP at 0: 10 FE; JR NZ,LP at 2: 20 FC; LDIR at 4: ED B0; DB 1 at 6.
    open("LP: DJNZ LP\n JR NZ,LP\n LDIR\n DB 1\n");
    // The columns in this test stand on mnemonics, since on LP the symbol would be shown. The
    // displacement counts from the next instruction: 0 - 2 = -2, or FE.
    EXPECT_EQ(hover_text(0, 5), "0000: 10 FE, 13 T-states, 8 if not taken");
    // From 2 the jump back is 0 - 4 = -4, or FC.
    EXPECT_EQ(hover_text(1, 2), "0002: 20 FC, 12 T-states, 7 if not taken");
    // LDIR takes 21 T-states while it repeats and 16 when BC has run out.
    EXPECT_EQ(hover_text(2, 2), "0004: ED B0, 21 T-states, 16 for the last round");
    EXPECT_EQ(hover_text(3, 2), "0006: 01");
}

TEST_F(Lsp, DefinitionIsTheLabelAtItsLineStart) {
    initialize();
    open(PROGRAM);
    // The range ends before the colon: START alone is five columns.
    json expected = {{"uri", URI}, {"range", range(2, 0, 5)}};
    EXPECT_EQ(result_of("textDocument/definition", at(4, 17)), expected);
    // The parentheses round the expected json keep the preprocessor from splitting the macro's
    // argument at its commas; braces do not protect them.
    EXPECT_EQ(result_of("textDocument/definition", at(3, 17)),
              (json{{"uri", URI}, {"range", range(0, 0, 4)}}));
    EXPECT_TRUE(result_of("textDocument/definition", at(4, 9)).is_null());  // JP
}

TEST_F(Lsp, ReferencesAreEveryOperandNamingTheSymbol) {
    initialize();
    open(PROGRAM);
    // The cursor is on the label itself, so references can be asked for from the definition as
    // well as from a use.
    json params = at(2, 1);
    params["context"] = {{"includeDeclaration", false}};
    EXPECT_EQ(result_of("textDocument/references", params),
              json::array({{{"uri", URI}, {"range", range(4, 16, 21)}}}));
    params["context"]["includeDeclaration"] = true;
    EXPECT_EQ(result_of("textDocument/references", params),
              json::array({{{"uri", URI}, {"range", range(2, 0, 5)}},
                           {{"uri", URI}, {"range", range(4, 16, 21)}}}));
}

TEST_F(Lsp, DocumentSymbolsTellConstantsFromCode) {
    initialize();
    open(PROGRAM);
    json symbols = result_of("textDocument/documentSymbol", {{"textDocument", text_document()}});
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0]["name"], "BDOS");
    EXPECT_EQ(symbols[0]["kind"], 14);  // Constant: an EQU
    EXPECT_EQ(symbols[0]["range"], range(0, 0, 21));
    EXPECT_EQ(symbols[1]["name"], "START");
    EXPECT_EQ(symbols[1]["kind"], 12);  // Function: a label of code
    EXPECT_EQ(symbols[1]["range"], range(2, 0, 19));
}

TEST_F(Lsp, ASymbolsKindIsToldByTheStatementOfItsLine) {
    initialize();
    struct Case {
        const char* line;
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"PORT    equ     10H", "PORT", 14},  // Constant, in either case
        {"MSG:    DB      'Hi'", "MSG", 13},  // Variable: data
        {"TABLE   DW      1,2", "TABLE", 13},
        {"BUF     DS      16", "BUF", 13},
        {"TEXT    FCCZ    /ok/", "TEXT", 13},
        {"LOOP:   DJNZ    LOOP", "LOOP", 12},  // Function: code
        {"HERE", "HERE", 12},                  // a label alone on its line
    };
    int version = 1;
    for (const Case& c : cases) {
        // Opens the same URI again without closing it, so each round's text has to replace the
        // last one. Each source is one line without a line feed at its end.
        client_->notify("textDocument/didOpen",
                        {{"textDocument",
                          {{"uri", URI}, {"version", version++}, {"text", std::string(c.line)}}}});
        json symbols =
            result_of("textDocument/documentSymbol", {{"textDocument", text_document()}});
        ASSERT_EQ(symbols.size(), 1u) << c.line;
        EXPECT_EQ(symbols[0]["name"], c.name);
        EXPECT_EQ(symbols[0]["kind"], c.kind) << c.line;
    }
}

TEST_F(Lsp, ARequestDuringThePauseIsAnsweredFromTheNewText) {
    initialize();
    open(PROGRAM);
    client_->notify("textDocument/didChange", {{"textDocument", {{"uri", URI}, {"version", 2}}},
                                               {"contentChanges", {{{"text", FIXED_PROGRAM}}}}});
    EXPECT_EQ(hover_text(5, 8), "0108: 3E 02, 7 T-states");
    // Assembled for the request, it is not assembled again after the pause.
    std::optional<json> published = client_->notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["params"]["version"], 2);
    // The wait has to outlast the server's pause, or a second assembly would go unseen.
    EXPECT_FALSE(client_->notification("textDocument/publishDiagnostics", milliseconds{400}));
}

TEST_F(Lsp, CompletionOffersSymbolsMnemonicsDirectivesAndRegisters) {
    initialize();
    open(PROGRAM);
    json list = result_of("textDocument/completion", at(4, 8));
    std::vector<std::string> labels;
    for (const json& item : list["items"]) labels.push_back(item["label"]);
    for (const char* expected : {"LD", "DJNZ", "EQU", "DB", "HL", "IX", "NZ", "BDOS", "START"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), expected), labels.end()) << expected;
    // MOV is an 8080 mnemonic, for which the Z80's own set has LD.
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "MOV"), labels.end());
}

TEST_F(Lsp, NamesFoldToUpperCaseUnlessCaseSensitive) {
    struct Case {
        bool case_sensitive;
        const char* hover;
        size_t errors;
    };
    const char* source = "Loop:   NOP\n        JP      Loop\n        JP      loop\n";
    for (Case c : {Case{false, "LOOP = 0000H (0), defined on line 1", 0},
                   Case{true, "Loop = 0000H (0), defined on line 1", 1}}) {
        // The setting is sent with initialize, so each case needs a fresh server. The new client
        // is built before the assignment destroys the old one.
        client_ = std::make_unique<LspClient>(scratch_ / "stderr.txt");
        initialize({{"caseSensitive", c.case_sensitive}});
        json diagnostics = open(source);
        EXPECT_EQ(diagnostics.size(), c.errors);
        EXPECT_EQ(hover_text(1, 17), c.hover);
    }
}

TEST_F(Lsp, AChangeThatMendsTheErrorClearsTheDiagnostics) {
    initialize();
    open(PROGRAM);
    client_->notify("textDocument/didChange", {{"textDocument", {{"uri", URI}, {"version", 2}}},
                                               {"contentChanges", {{{"text", FIXED_PROGRAM}}}}});
    // No request follows the change here, so this publication comes from the assembly after the
    // pause.
    std::optional<json> published = client_->notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["params"]["version"], 2);
    // The empty list has to be sent, because an editor keeps showing the last diagnostics it was
    // given.
    EXPECT_EQ((*published)["params"]["diagnostics"], json::array());
    EXPECT_EQ(hover_text(5, 8), "0108: 3E 02, 7 T-states");
}

TEST_F(Lsp, ChangesInQuickSuccessionAreAssembledOnceAfterThePause) {
    initialize();
    open(PROGRAM);
    // Version 2 still has the error: were it assembled, its diagnostics
    // would come first. Both changes go in one write, so that they arrive
    // together however busy the machine is.
    std::string changes;
    for (auto [version, text] : {std::pair{2, PROGRAM}, std::pair{3, FIXED_PROGRAM}}) {
        // Each message gets its own header from framed(), so the joined string is two complete
        // messages back to back.
        changes += LspClient::framed({{"jsonrpc", "2.0"},
                                      {"method", "textDocument/didChange"},
                                      {"params",
                                       {{"textDocument", {{"uri", URI}, {"version", version}}},
                                        {"contentChanges", {{{"text", text}}}}}}});
    }
    ASSERT_TRUE(client_->send_raw(changes));
    std::optional<json> published = client_->notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published.has_value());
    // Version 3 coming first shows that version 2 was passed over, and the empty list that the
    // mended text was used.
    EXPECT_EQ((*published)["params"]["version"], 3);
    EXPECT_EQ((*published)["params"]["diagnostics"], json::array());
    EXPECT_FALSE(client_->notification("textDocument/publishDiagnostics", milliseconds{400}));
}

TEST_F(Lsp, ClosingADocumentClearsItsDiagnostics) {
    initialize();
    open(PROGRAM);
    client_->notify("textDocument/didClose", {{"textDocument", text_document()}});
    std::optional<json> published = client_->notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["params"]["diagnostics"], json::array());
    // A closed document is forgotten: the position that showed BDOS now has nothing.
    EXPECT_TRUE(hover_text(3, 18).is_null());
}

TEST_F(Lsp, TheExitStatusSaysWhetherShutdownCameFirst) {
    struct Case {
        bool shutdown, exit;
        int status;
    };
    // The status is 0 only when both messages came. Shutdown without exit still gives 1.
    for (Case c :
         {Case{true, true, 0}, Case{false, true, 1}, Case{true, false, 1}, Case{false, false, 1}}) {
        client_ = std::make_unique<LspClient>(scratch_ / "stderr.txt");
        initialize();
        if (c.shutdown) {
            EXPECT_TRUE(result_of("shutdown", nullptr).is_null());
        }
        if (c.exit) client_->notify("exit", nullptr);
        EXPECT_EQ(client_->finish(), c.status) << c.shutdown << c.exit;
    }
}

TEST_F(Lsp, InputEndingInsideAMessageEndsTheServer) {
    initialize();
    // The header promises 100 bytes and 10 follow, so the server is left waiting in the middle of
    // a body when its input ends.
    ASSERT_TRUE(client_->send_raw("Content-Length: 100\r\n\r\n{\"jsonrpc\""));
    EXPECT_EQ(client_->finish(), 1);
}

TEST_F(Lsp, AfterShutdownOnlyExitIsLeft) {
    initialize();
    open(PROGRAM);
    EXPECT_TRUE(result_of("shutdown", nullptr).is_null());
    std::optional<json> reply = client_->request("textDocument/hover", at(3, 18));
    ASSERT_TRUE(reply.has_value());
    // -32600 is JSON-RPC's Invalid Request. The hover itself is well formed and would have been
    // answered before shutdown.
    EXPECT_EQ((*reply)["error"]["code"], -32600);
    client_->notify("exit", json::object());
    EXPECT_EQ(client_->finish(), 0);
}

TEST_F(Lsp, RequestsBeforeInitializeAreRefused) {
    std::optional<json> reply = client_->request("textDocument/hover", at(0, 0));
    ASSERT_TRUE(reply.has_value());
    // -32002 is the protocol's Server Not Initialized. The refusal does no lasting harm: the
    // handshake below still works.
    EXPECT_EQ((*reply)["error"]["code"], -32002);
    initialize();
    // expect_alive() asks about BDOS in PROGRAM, so a test has to open that text under URI before
    // calling it.
    open(PROGRAM);
    expect_alive();
}

TEST_F(Lsp, AnUnknownMethodIsNotFoundAndAnUnknownNotificationIgnored) {
    initialize();
    open(PROGRAM);
    client_->notify("$/somethingNew", json::object());
    std::optional<json> reply = client_->request("textDocument/rename", at(3, 18));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["error"]["code"], -32601);
    // Notifications carry no id, so neither the opening nor the unknown notification used up a
    // number.
    EXPECT_EQ((*reply)["id"], 2);  // initialize was 1
    expect_alive();
}

TEST_F(Lsp, AnIdIsAnsweredAsItCameAndABadOneWithNull) {
    initialize();
    open(PROGRAM);
    // Sent by hand, since request() chooses its own ids and this one has to be a string.
    ASSERT_TRUE(client_->send({{"jsonrpc", "2.0"},
                               {"id", "h-1"},
                               {"method", "textDocument/hover"},
                               {"params", at(3, 18)}}));
    std::optional<json> reply = client_->response_to("h-1");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["result"]["contents"]["value"], "BDOS = 0005H (5), defined on line 1");
    struct Case {
        json message;
        json id;
    };
    // An id that is neither a string nor a number cannot be sent back, so null takes its place; a
    // usable one, 7, is returned even though the method is bad. The first case names shutdown:
    // were it carried out, the later cases and expect_alive() would find a server that refuses
    // hovers.
    const Case cases[] = {
        {{{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "shutdown"}}, nullptr},
        {{{"jsonrpc", "2.0"}, {"id", 7}, {"method", 42}}, 7},
        {json::array({1, 2}), nullptr},
        {"just a string", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(client_->send(c.message));
        // Takes whatever reply comes next, because its id is what is being tested.
        reply = client_->next_response();
        ASSERT_TRUE(reply.has_value()) << c.message.dump();
        EXPECT_EQ((*reply)["error"]["code"], -32600) << c.message.dump();
        EXPECT_EQ((*reply)["id"], c.id) << c.message.dump();
    }
    expect_alive();
}

TEST_F(Lsp, BrokenFramingOrJsonIsAParseErrorAndTheServerGoesOn) {
    initialize();
    open(PROGRAM);
    const char* inputs[] = {
        "Content-Length: 8\r\n\r\n{\"jsonrp",                // JSON cut short
        "Content-Length: 3\r\n\r\n[1,",                      // also
        "Content-Length: 10\r\n\r\n{\"a\":\"\xFF\xFE\"}",    // bytes that are not UTF-8
        "Content-Length: abc\r\n\r\n{}",                     // not a number
        "Content-Length: -5\r\n\r\n{}",                      // negative
        "Content-Length: 99999999999\r\n\r\n{}",             // far more than 64 MiB
        "Content-Length: 67108865\r\n\r\n{}",                // 64 MiB and one byte
        "Content-Type: application/json\r\n\r\n{\"id\":1}",  // no Content-Length
    };
    // After a broken header the length of the body is unknown, and its "{}" runs straight into the
    // next message. The hover in expect_alive() is answered only if the server finds its way back
    // to a header, so it is asked after each input.
    for (const char* input : inputs) {
        ASSERT_TRUE(client_->send_raw(input));
        std::optional<json> reply = client_->next_response();
        ASSERT_TRUE(reply.has_value()) << input;
        // The id is null even for the last input, whose body has one: without a length that body
        // is not read as a message.
        EXPECT_TRUE((*reply)["id"].is_null()) << input;
        EXPECT_EQ((*reply)["error"]["code"], -32700) << input;
        expect_alive();
    }
    // Each is told of on the standard error, for the editor's log of the server.
    std::string log = read_file(scratch_ / "stderr.txt");
    EXPECT_NE(log.find("ravlin-lsp: a message that is not JSON"), std::string::npos) << log;
    EXPECT_NE(log.find("ravlin-lsp: a broken header"), std::string::npos) << log;
}

TEST_F(Lsp, HeadersBesideContentLengthAndItsSpellingsAreAccepted) {
    initialize();
    open(PROGRAM);
    const std::string body = json{
        {"jsonrpc", "2.0"},
        {"id", 99},
        {"method", "textDocument/hover"},
        {"params", at(3, 18)}}.dump();
    // Content-Length counts bytes, as size() does.
    const std::string length = std::to_string(body.size());
    // The header's name may be in any case, spaces round the value are optional, and other headers
    // may stand before or after it.
    const std::string headers[] = {
        "content-length: " + length + "\r\n",
        "CONTENT-LENGTH:" + length + "\r\n",
        "Content-Length:   " + length + "  \r\n",
        "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: " + length +
            "\r\n",
        "Content-Length: " + length + "\r\nX-Other: 12\r\n",
    };
    for (const std::string& header : headers) {
        ASSERT_TRUE(client_->send_raw(header + "\r\n" + body));
        // The id is the same each round, so each reply is read before the next message goes out.
        std::optional<json> reply = client_->response_to(99);
        ASSERT_TRUE(reply.has_value()) << header;
        EXPECT_EQ((*reply)["result"]["contents"]["value"], "BDOS = 0005H (5), defined on line 1")
            << header;
    }
}

TEST_F(Lsp, ParamsOfTheWrongShapeAreInvalidParams) {
    initialize();
    open(PROGRAM);
    // Wrong twice over: position is a number, not an object, and textDocument is absent.
    std::optional<json> reply = client_->request("textDocument/hover", {{"position", 3}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["error"]["code"], -32602);
    expect_alive();
}

TEST_F(Lsp, PositionsPastTheEndAndUnknownDocumentsHaveEmptyAnswers) {
    initialize();
    open(PROGRAM);
    EXPECT_TRUE(hover_text(1000, 0).is_null());
    EXPECT_TRUE(hover_text(-1, 0).is_null());
    EXPECT_TRUE(result_of("textDocument/definition", at(1000, 3)).is_null());
    json params = at(70000, 2);
    params["context"] = {{"includeDeclaration", true}};
    EXPECT_EQ(result_of("textDocument/references", params), json::array());
    EXPECT_TRUE(result_of("textDocument/hover", at(3, 18, "file:///elsewhere.asm")).is_null());
    EXPECT_EQ(result_of("textDocument/documentSymbol",
                        {{"textDocument", text_document("file:///elsewhere.asm")}}),
              json::array());
    expect_alive();
}

TEST_F(Lsp, ADocumentOfBinaryBytesIsServedWithoutHarm) {
    initialize();
    open(PROGRAM);
    // Every code point from 0 to 255, over and over, with line feeds among
    // them; but 1AH, Control-Z, which would end the source where it stands.
    std::string binary;
    for (int round = 0; round < 64; ++round) {
        // JSON text has to be UTF-8, so code points from 80H up are written as two bytes: E9H
        // becomes C3 A9.
        for (char32_t c = 0; c < 256; ++c) {
            if (c == 0x1A) continue;
            if (c < 0x80) {
                binary += static_cast<char>(c);
            } else {
                binary += static_cast<char>(0xC0 | (c >> 6));
                binary += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    const std::string uri = "file:///work/binary.bin";
    json diagnostics = open(binary, uri);
    // Which errors such text gives is left open; that there are some shows it was assembled.
    EXPECT_FALSE(diagnostics.empty());
    for (int line = 0; line < 70; line += 7) {
        // Between two line feeds stand 254 characters, so column 300 is past the end of the line.
        for (int character : {0, 1, 50, 300}) {
            // Text and null are both acceptable here, so the test looks for an error and nothing
            // more.
            std::optional<json> reply =
                client_->request("textDocument/hover", at(line, character, uri));
            ASSERT_TRUE(reply.has_value());
            EXPECT_FALSE(reply->contains("error"));
        }
    }
    EXPECT_TRUE(result_of("textDocument/documentSymbol", {{"textDocument", text_document(uri)}})
                    .is_array());
    expect_alive();
}

TEST_F(Lsp, ATenMegabyteDocumentIsAssembled) {
    initialize();
    open(PROGRAM);
    const std::string uri = "file:///work/big.asm";
    std::string big;
    const int nops = 900000;  // 12 bytes each
    // 10,800,000 bytes of NOP lines, and room for the last line's 19.
    big.reserve(nops * 12 + 32);
    for (int line = 0; line < nops; ++line) big += "        NOP\n";
    big += "        LD      A,\n";
    ASSERT_GT(big.size(), 10u * 1000 * 1000);
    json diagnostics = open(big, uri);
    ASSERT_EQ(diagnostics.size(), 1u);
    // Lines count from 0, so the one after 900000 NOPs is number 900000. Its error being reported
    // shows that the source was read to the end.
    EXPECT_EQ(diagnostics[0]["range"], range(nops, 0, 18));
    // NOP is one byte, 00, and addresses wrap at 64K: line 70000 is at 1170H.
    json hover = result_of("textDocument/hover", at(70000, 9, uri));
    ASSERT_FALSE(hover.is_null());
    EXPECT_EQ(hover["contents"]["value"], "1170: 00, 4 T-states");
    expect_alive();
}

}  // namespace
