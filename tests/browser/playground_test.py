#!/usr/bin/python3
"""The playground in a real browser: Debian's chromium, headless, driven by
Selenium through chromedriver.

usage: tests/browser/playground_test.py PLAYGROUND_FOLDER RAVLIN [SCREENSHOT_FOLDER]

PLAYGROUND_FOLDER is the built page (tools/build-playground:
build/wasm/playground), served by a static server this test starts on a free
port of 127.0.0.1, under a sub-path, so that a URL that is not relative
fails. RAVLIN is the native ravlin command: its listing, object file,
messages and status for the same source and options are what the page must
show and download. srec_cat turns the object file into the raw binary that
the page's binary download must equal. Screenshots go to SCREENSHOT_FOLDER
(default: browser-test/ beside the playground folder). Prints one line per
check and "N passed, N failed"; the status is 1 when any failed.
"""
import base64
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUB_PATH = "/some/sub/path/"

# A program with one error and two hints, typed key by key. Line 4's JR
# reaches 9000H from 0107H: error 2. Line 3's strings hold a euro sign (three
# bytes of UTF-8, one UTF-16 unit) and an emoji (four bytes, two units): the
# engine drops both bytes from the strings and says so at their bytes.
TYPED = [
    "        ORG     100H",
    "START:  LD      A,5",
    '        DB      "a\u20acb", "c\U0001F600d"',
    "        JR      FAR",
    "        DS      4",
    "        LD      HL,1234H",
    "FAR     EQU     9000H",
    "        END     START",
]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, good, what, detail=""):
        if good:
            self.passed += 1
            print(f"ok       {what}")
        else:
            self.failed += 1
            print(f"FAILED   {what}" + (f": {detail}" if detail else ""))
        return good


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requested = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.requested.append(self.path)
        super().do_GET()


def start_server(site):
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def native_run(ravlin, work, name, source_bytes, arguments):
    """The native ravlin's outputs for a source and options, in a folder of their own."""
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(source_bytes)
    run = subprocess.run([ravlin, name] + arguments, cwd=folder, capture_output=True)
    stem = name.rsplit(".", 1)[0]
    read = lambda extension: open(os.path.join(folder, stem + extension), "rb").read()
    return {"listing": read(".LST"), "object": read(".HEX"), "messages": run.stderr,
            "status": run.returncode, "folder": folder, "object_path": os.path.join(folder, stem + ".HEX")}


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url

    def open(self, url=None, wait_for_result=True):
        self.driver.get(url or self.url)
        if wait_for_result:
            self.wait_for_assemblies(1)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def assemblies(self):
        return self.js("return window.ravlinPlayground ? window.ravlinPlayground.assemblies : 0")

    def wait_for_assemblies(self, count, timeout=30):
        WebDriverWait(self.driver, timeout).until(lambda d: self.assemblies() >= count)

    def after(self, action, timeout=30):
        """Runs the action and waits until the page shows the assembly it starts."""
        before = self.assemblies()
        action()
        self.wait_for_assemblies(before + 1, timeout)
        # The pause for typing coalesces several changes into one assembly;
        # wait until no newer one is on its way.
        WebDriverWait(self.driver, timeout).until(lambda d: self.js("return window.ravlinPlayground.idle()"))

    def text(self, element_id):
        return self.js(f"return document.getElementById('{element_id}').textContent")

    def pane(self, pane_id):
        """A pane's whole text: the pane draws only the lines in sight."""
        return self.js(f"return window.ravlinPlayground.pane('{pane_id}')")

    def open_file(self, path):
        self.driver.find_element(By.ID, "open-file").send_keys(path)

    def editor_text(self):
        return self.js("return Array.from(document.querySelectorAll('#editor .cm-content .cm-line'),"
                       " (line) => line.textContent).join('\\n')")

    def type_source(self, lines):
        content = self.driver.find_element(By.CSS_SELECTOR, "#editor .cm-content")
        content.click()
        content.send_keys(Keys.CONTROL, "a")
        content.send_keys(Keys.DELETE)
        for number, line in enumerate(lines):
            content.send_keys(line)
            if number + 1 < len(lines):
                content.send_keys(Keys.ENTER)

    def set_options(self, flags, page_length, page_width):
        for letter in "cfis":
            box = self.driver.find_element(By.ID, "opt-" + letter)
            if box.is_selected() != (letter in flags):
                box.click()
        for field, value in (("opt-p", page_length), ("opt-w", page_width)):
            element = self.driver.find_element(By.ID, field)
            element.send_keys(Keys.CONTROL, "a")
            element.send_keys(value)

    def marks(self):
        """Each lint mark in the editor: its severity, line, and the UTF-16
        columns it covers, read from the DOM as the reader sees it."""
        return self.js("""
            const lines = Array.from(document.querySelectorAll('#editor .cm-content .cm-line'));
            return Array.from(document.querySelectorAll('.cm-lintRange'), (mark) => {
                const line = mark.closest('.cm-line');
                const before = document.createRange();
                before.setStart(line, 0);
                before.setEnd(mark, 0);
                const begin = before.toString().length;
                return { severity: mark.className.includes('cm-lintRange-error') ? 'error' : 'warning',
                         line: lines.indexOf(line) + 1, begin, end: begin + mark.textContent.length };
            });""")


def utf8(data):
    return data.decode("utf-8", "replace")


def test_load(checks, page, server):
    page.open()
    checks.check(page.js("return window.ravlinPlayground.ready") is True, "the page loads and its worker's module is ready")
    checks.check(page.js("return typeof createRavlin") == "undefined",
                 "the module runs in the worker only: the page itself never loads ravlin.js")
    outside = [path for path in QuietHandler.requested if not path.startswith(SUB_PATH)]
    checks.check(not outside, "every file comes from the page's own folder, by relative URL", ", ".join(outside))
    origin = page.js("return location.origin")
    foreign = page.js("return performance.getEntriesByType('resource').map((entry) => entry.name)"
                      ".filter((name) => !name.startsWith(location.origin + '/') && !name.startsWith('data:'))")
    checks.check(not foreign, "nothing is fetched from outside " + origin, ", ".join(foreign))
    severe = [entry["message"] for entry in page.driver.get_log("browser") if entry["level"] == "SEVERE"]
    checks.check(not severe, "the console shows no error", "; ".join(severe))


def test_typed_error(checks, page, work, ravlin, shots):
    page.after(lambda: page.type_source(TYPED))
    source = "\n".join(TYPED)
    checks.check(page.editor_text() == source, "the editor holds the typed program as typed", repr(page.editor_text()))
    marks = sorted(page.marks(), key=lambda mark: (mark["line"], mark["begin"]))
    # Hand-counted: the error covers line 4 whole; in line 3 the euro sign
    # stands at column 18 and the emoji at columns 25 and 26 (bytes 18 to 20
    # and 27 to 30).
    expected = [
        {"severity": "warning", "line": 3, "begin": 18, "end": 19},
        {"severity": "warning", "line": 3, "begin": 25, "end": 27},
        {"severity": "error", "line": 4, "begin": 0, "end": len(TYPED[3])},
    ]
    checks.check(marks == expected, "the error and the hints are marked at their lines and UTF-16 columns",
                 f"marks {marks}")

    # The message on hover, and the screenshot with it.
    error_mark = page.driver.find_element(By.CSS_SELECTOR, ".cm-lintRange-error")
    ActionChains(page.driver).move_to_element(error_mark).perform()
    try:
        WebDriverWait(page.driver, 5).until(
            lambda d: "Out of range" in page.js("return Array.from(document.querySelectorAll('.cm-tooltip'),"
                                                " (tip) => tip.textContent).join('|')"))
        tips = page.js("return Array.from(document.querySelectorAll('.cm-tooltip-lint .cm-diagnostic'),"
                       " (tip) => tip.textContent)")
    except TimeoutException:
        tips = []
    checks.check(any(tip.startswith("error 2: Out of range") for tip in tips),
                 "hovering the error shows its message, error 2: Out of range", repr(tips))
    page.driver.save_screenshot(os.path.join(shots, "playground-error.png"))

    # The address and bytes of a line, on hover: LD A,5 at 0100H is 3E 05.
    # The error's tooltip goes first: it stands over the lines above.
    ActionChains(page.driver).move_to_element(page.driver.find_element(By.TAG_NAME, "h1")).perform()
    WebDriverWait(page.driver, 5).until(lambda d: not d.find_elements(By.CSS_SELECTOR, ".cm-tooltip"))
    ld_line = page.driver.find_elements(By.CSS_SELECTOR, "#editor .cm-content .cm-line")[1]
    ActionChains(page.driver).move_to_element(ld_line.find_elements(By.CSS_SELECTOR, "span")[1]).perform()
    try:
        WebDriverWait(page.driver, 5).until(lambda d: "3E 05" in page.text("where"))
    except TimeoutException:
        pass
    checks.check(page.text("where") == "line 2: 0100  3E 05", "hovering line 2 shows its address and bytes",
                 repr(page.text("where")))
    tooltip = page.js("return Array.from(document.querySelectorAll('.line-info'), (tip) => tip.textContent)")
    checks.check("line 2: 0100  3E 05" in tooltip, "and so does its tooltip", repr(tooltip))
    ActionChains(page.driver).move_to_element(page.driver.find_element(By.TAG_NAME, "h1")).perform()

    native = native_run(ravlin, work, "prog.asm", source.encode(), ["-f"])
    checks.check(page.pane("listing") == utf8(native["listing"]), "the typed program's listing is the native one")
    checks.check(page.text("status").find("status %d" % native["status"]) >= 0,
                 "the status line shows the native status %d" % native["status"], page.text("status"))
    return source


# Option sets: the flags, p= and w= as typed into the fields.
OPTION_SETS = [
    ("", "60", "80"),
    ("f", "60", "80"),
    ("fs", "30", "100"),
    ("fis", "1", "132"),
    ("cfs", "12", "40"),
    ("is", "0", "x7"),
]


def test_options(checks, page, work, ravlin):
    Select(page.driver.find_element(By.ID, "examples"))
    page.after(lambda: Select(page.driver.find_element(By.ID, "examples")).select_by_value("monitor.asm"))
    source = open(os.path.join(ROOT, "examples", "monitor.asm"), "rb").read()
    checks.check(page.driver.find_element(By.ID, "file-name").get_attribute("value") == "monitor.asm",
                 "the examples menu loads monitor.asm and names the source after it")
    for flags, page_length, page_width in OPTION_SETS:
        page.after(lambda: page.set_options(flags, page_length, page_width))
        arguments = (["-" + flags] if flags else []) + ["p=" + page_length, "w=" + page_width]
        native = native_run(ravlin, work, "monitor.asm", source, arguments)
        shown = " ".join(arguments)
        same = {pane: page.pane(pane) == utf8(native[pane]) for pane in ("listing", "object", "messages")}
        checks.check(all(same.values()), f"monitor.asm {shown}: the listing, object file and messages are the native ones",
                     ", ".join(pane for pane, good in same.items() if not good) + " differ")
        if "s" in flags:
            native_symbols = listed_symbols(utf8(native["listing"]))
            page_symbols = [list(pair) for pair in shown_symbols(page.pane("symbols"))]
            checks.check(len(native_symbols) > 10 and page_symbols == [list(pair) for pair in native_symbols],
                         f"monitor.asm {shown}: the symbol pane holds the names and values of the native symbol table",
                         f"{len(page_symbols)} against {len(native_symbols)}")


def listed_symbols(listing):
    """The names and values of the native listing's symbol table (-s): after
    "SYMBOL TABLE:", entries "NAME -VVVV" side by side."""
    table = listing.split("SYMBOL TABLE:", 1)[1] if "SYMBOL TABLE:" in listing else ""
    return sorted(re.findall(r"(\S+) +-([0-9A-F]{4})\b", table))


def shown_symbols(pane):
    """The names and values of the page's symbol pane: a heading, then one
    symbol a line, its name and value first."""
    return sorted(tuple(line.split()[:2]) for line in pane.splitlines()[1:])


def wait_for_download(folder, name, timeout=15):
    path = os.path.join(folder, name)
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            return open(path, "rb").read()
        time.sleep(0.1)
    return None


# Sources for the downloads: a CP/M program from 0100H, and one that starts
# elsewhere and leaves gaps (a DS, an ORG that skips ahead) for the fill.
DOWNLOAD_SOURCES = [
    ("cpm.asm", "", "cpm.COM",
     "        ORG     100H\n        LD      DE,MSG\n        LD      C,9\n        CALL    5\n        RET\n"
     "MSG     DB      'hi$'\n        END\n"),
    ("rom.asm", "i", "rom.BIN",
     "        ORG     2000H\n        DB      1,2\n        DS      3\n        DB      4\n        ORG     2040H\n"
     "        DW      1234H\n        END\n"),
    ("gaps.asm", "f", "gaps.BIN",
     "        ORG     0F000H\n        JP      NEXT\n        DS      200\nNEXT    HALT\n        END\n"),
]


def test_downloads(checks, page, work, ravlin, downloads, srec_cat):
    for name, flags, raw_name, text in DOWNLOAD_SOURCES:
        path = os.path.join(work, name)
        with open(path, "w") as out:
            out.write(text)
        page.after(lambda: (page.set_options(flags, "60", "80"), page.open_file(path)))
        native = native_run(ravlin, work, name, text.encode(), ["-" + flags] if flags else [])
        stem = name.rsplit(".", 1)[0]
        for button, file_name, expected in (("download-listing", stem + ".LST", native["listing"]),
                                            ("download-object", stem + ".HEX", native["object"])):
            page.driver.find_element(By.ID, button).click()
            got = wait_for_download(downloads, file_name)
            checks.check(got == expected, f"{name}: the download {file_name} is the native ravlin's file",
                         "missing" if got is None else f"{len(got)} bytes against {len(expected)}")
        page.driver.find_element(By.ID, "download-raw").click()
        got = wait_for_download(downloads, raw_name)
        oracle = os.path.join(native["folder"], "oracle.bin")
        form = ["-intel"] if "i" in flags else []
        subprocess.run([srec_cat, native["object_path"]] + form + ["-offset", "-", "-minimum-address",
                        native["object_path"]] + form + ["-o", oracle, "-binary"],
                       check=True, capture_output=True)
        expected = open(oracle, "rb").read()
        checks.check(got == expected and len(expected) > 0,
                     f"{name}: the raw binary {raw_name} is srec_cat's binary of the object file",
                     "missing" if got is None else f"{len(got)} bytes against {len(expected)}")

    # A program that stores nothing has no binary: the page says so and
    # writes no empty file.
    path = os.path.join(work, "empty.asm")
    with open(path, "w") as out:
        out.write("FIVE    EQU     5\n        DS      10\n        END\n")
    page.after(lambda: page.open_file(path))
    page.driver.find_element(By.ID, "download-raw").click()
    time.sleep(1)
    checks.check("stores no byte" in page.text("notice") and not any(
                     name.startswith("empty.") and not name.endswith((".LST", ".HEX")) for name in os.listdir(downloads)),
                 "a program that stores no byte gets a notice instead of an empty binary", page.text("notice"))


def test_benchmark_source(checks, page, work, ravlin):
    path = os.path.join(work, "b7000.asm")
    with open(path, "w") as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen-source.py"), "7000"], stdout=out, check=True)
    source = open(path, "rb").read()
    page.set_options("fs", "60", "80")
    time.sleep(1)
    # The page's main thread beats every 10 ms; a long gap between two beats
    # is a freeze.
    page.js("""window.beats = { last: performance.now(), longest: 0 };
               window.beats.timer = setInterval(() => { const now = performance.now();
                   window.beats.longest = Math.max(window.beats.longest, now - window.beats.last);
                   window.beats.last = now; }, 10);""")
    started = time.time()
    page.after(lambda: page.open_file(path), timeout=120)
    seconds = time.time() - started
    longest = page.js("clearInterval(window.beats.timer); return window.beats.longest")
    native = native_run(ravlin, work, "b7000.asm", source, ["-fs"])
    checks.check(page.pane("object") == utf8(native["object"]) and page.pane("listing") == utf8(native["listing"]),
                 f"the 49,000-line source assembles in the worker to the native listing and object file ({seconds:.1f} s)")
    worker_ms = page.js("return window.ravlinPlayground.lastMilliseconds")
    checks.check(longest < 500, f"the page never froze meanwhile: its longest pause was {longest:.0f} ms "
                 f"(the worker's assembly: {worker_ms:.0f} ms)")


def test_persistence_and_links(checks, page, shots):
    source = "* kept\n        NOP\n        END\n"
    page.after(lambda: page.type_source(source.split("\n")))
    page.open()
    checks.check(page.editor_text() == source, "the source is kept across a reload", repr(page.editor_text()))

    page.set_options("is", "44", "99")
    page.js("document.getElementById('file-name').value = 'linked.asm'")
    page.driver.find_element(By.ID, "share").click()
    WebDriverWait(page.driver, 5).until(lambda d: "#" in page.js("return location.href"))
    link = page.driver.find_element(By.ID, "share-link").get_attribute("value")
    fragment = urllib.parse.parse_qs(link.split("#", 1)[1])
    checks.check(link.startswith(page.url) and len(fragment.get("s", [""])[0]) < len(source) * 2,
                 "the share link is the page's URL with the source packed into its fragment", link)

    # A link opened where another source is kept shows the link's source, and
    # takes nothing away: until it is edited, the kept one comes back.
    other = "* other\n        HALT\n        END\n"
    page.open()
    page.after(lambda: page.type_source(other.split("\n")))
    page.open("about:blank", wait_for_result=False)
    page.open(link)
    linked_text = page.editor_text()
    page.open("about:blank", wait_for_result=False)
    page.open()
    checks.check(linked_text == source and page.editor_text() == other,
                 "opening a link leaves the source kept before it in place",
                 repr(linked_text) + " then " + repr(page.editor_text()))

    page.js("localStorage.clear()")
    page.open("about:blank", wait_for_result=False)
    page.open(link)
    options = page.js("return ['c','f','i','s'].filter((l) => document.getElementById('opt-' + l).checked).join('')"
                      " + ' ' + document.getElementById('opt-p').value + ' ' + document.getElementById('opt-w').value"
                      " + ' ' + document.getElementById('file-name').value")
    checks.check(page.editor_text() == source and options == "is 44 99 linked.asm",
                 "the link opens the same source, options and name in a fresh browser",
                 repr(page.editor_text()) + " " + options)

    # Kept again, as if typed, so that the broken links below have a source
    # before them that is not the page's first example.
    page.after(lambda: page.type_source(source.split("\n")))
    # 17 MiB of one letter packs into some 17 KB: past what the page unpacks.
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    bomb = packer.compress(b"A" * (17 * 1024 * 1024)) + packer.flush()
    bomb = base64.urlsafe_b64encode(bomb).decode().rstrip("=")
    for broken in ("#s=%%%not-base64", "#s=AAAA-broken", "#n=x.asm", "#s=" + fragment["s"][0][:-6],
                   "#s=" + bomb):
        page.open("about:blank", wait_for_result=False)
        page.open(page.url + broken)
        checks.check(page.editor_text() == source and "could not be read" in page.text("notice") and
                     page.text("status").startswith("no errors"),
                     f"a broken link ({broken[:20]}) leaves the page working, with the source before it",
                     page.text("notice") + " / " + page.text("status"))
    page.driver.save_screenshot(os.path.join(shots, "playground-broken-link.png"))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder = os.path.abspath(sys.argv[1])
    ravlin = os.path.abspath(sys.argv[2])
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(os.path.dirname(folder), "browser-test")
    os.makedirs(shots, exist_ok=True)
    for old in os.listdir(shots):
        if old.startswith("failed-"):
            os.remove(os.path.join(shots, old))
    srec_cat = shutil.which("srec_cat")
    checks = Checks()
    work = tempfile.mkdtemp(prefix="playground-test-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    site = os.path.join(work, "site")
    os.makedirs(os.path.join(site, SUB_PATH.strip("/").rsplit("/", 1)[0]))
    os.symlink(folder, os.path.join(site, SUB_PATH.strip("/")))
    server = start_server(site)

    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("CHROMIUM", "/usr/bin/chromium")
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1200,640", "--user-data-dir=" + os.path.join(work, "profile")):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")),
                              options=options)
    driver.set_script_timeout(60)
    page = Page(driver, f"http://127.0.0.1:{server.server_address[1]}{SUB_PATH}")
    try:
        for name, test in (
                ("load", lambda: test_load(checks, page, server)),
                ("typed error", lambda: test_typed_error(checks, page, work, ravlin, shots)),
                ("options", lambda: test_options(checks, page, work, ravlin)),
                ("downloads", lambda: test_downloads(checks, page, work, ravlin, downloads, srec_cat)),
                ("benchmark source", lambda: test_benchmark_source(checks, page, work, ravlin)),
                ("persistence and links", lambda: test_persistence_and_links(checks, page, shots))):
            try:
                test()
            except Exception as error:  # one broken step must not hide the others
                checks.check(False, f"{name}: the test ran to its end", f"{type(error).__name__}: {error}")
                driver.save_screenshot(os.path.join(shots, f"failed-{name.replace(' ', '-')}.png"))
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
