#!/usr/bin/env python3
"""How fast a browser opens the HTML report of a large workspace.

  bench/html_report_bench.py BIN_DIR [--files N] [--table-bytes B | --size small|large] [--runs N] [--keep]

Generates a workspace of about N files (default 5000; 48000-byte tables
give about 400,000 changes), or with --size the small or large workspace
of the other benchmarks, with BIN_DIR/gen_workspace, writes its report
with BIN_DIR/zavrin analyze --html, and opens it RUNS times in a fresh
headless Chromium, driven over its DevTools pipe. Prints the report's size
and, per run, when the folded mod list shows, the first contentful paint,
the end of the load event (every data block has been read), the time a first
search right after the load takes (it reads every mod's data), a second
search, and the unfolding of the first mod.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


class Browser:
    def __init__(self, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="zavrin-bench-browser.")
        commands_r, commands_w = os.pipe()
        answers_r, answers_w = os.pipe()

        def pipes_at_3_and_4():
            os.dup2(commands_r, 3)
            os.dup2(answers_w, 4)

        self.process = subprocess.Popen(
            # Chromium will not start as root with its sandbox; anyone else keeps it.
            ["chromium", "--headless"] + (["--no-sandbox"] if os.geteuid() == 0 else []) +
            ["--disable-gpu", "--no-first-run",
             "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % (width, height), "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=pipes_at_3_and_4, pass_fds=(3, 4))
        os.close(commands_r)
        os.close(answers_w)
        self.to_browser = commands_w
        self.from_browser = answers_r
        self.pending = b""
        self.next_id = 1
        self.session = None
        target = self.command("Target.createTarget", {"url": "about:blank"}, in_page=False)
        attached = self.command("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                                in_page=False)
        self.session = attached["sessionId"]
        self.command("Page.enable", {})

    def read(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def command(self, method, params, in_page=True):
        ident = self.next_id
        self.next_id += 1
        message = {"id": ident, "method": method, "params": params}
        if in_page:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read()
            if answer.get("id") == ident:
                if "error" in answer:
                    raise RuntimeError(method + ": " + answer["error"]["message"])
                return answer.get("result", {})

    def wait_for(self, event):
        while self.read().get("method") != event:
            pass

    def evaluate(self, expression):
        result = self.command("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                   "awaitPromise": True})
        return result["result"].get("value")

    def close(self):
        os.close(self.to_browser)
        os.close(self.from_browser)
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


MOD_LIST_WATCH = """new MutationObserver(function (changes, observer) {
  if (document.querySelector('#mod-list details.mod')) {
    window.zavrinModListShown = performance.now();
    observer.disconnect();
  }
}).observe(document, { childList: true, subtree: true });"""

MEASURE_SEARCH = """(function () {
  var search = document.getElementById('search');
  var start = performance.now();
  search.value = 'cost';
  search.dispatchEvent(new Event('input'));
  var searched = performance.now() - start;
  search.value = '';
  search.dispatchEvent(new Event('input'));
  start = performance.now();
  search.value = 'stats/';
  search.dispatchEvent(new Event('input'));
  var again = performance.now() - start;
  search.value = '';
  search.dispatchEvent(new Event('input'));
  var mod = document.querySelector('#mod-list details.mod');
  start = performance.now();
  mod.open = true;
  return new Promise(function (done) {
    mod.addEventListener('toggle', function () {
      done([searched, again, performance.now() - start, mod.querySelectorAll('details.file').length]);
    }, { once: true });
  });
})()"""


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir = os.path.abspath(args[0])
    files, table_bytes, size, runs, keep = 5000, 48000, None, 3, False
    i = 1
    while i < len(args):
        if args[i] == "--files":
            files = int(args[i + 1]); i += 2
        elif args[i] == "--table-bytes":
            table_bytes = int(args[i + 1]); i += 2
        elif args[i] == "--size":
            size = args[i + 1]; i += 2
        elif args[i] == "--runs":
            runs = int(args[i + 1]); i += 2
        elif args[i] == "--keep":
            keep = True; i += 1
        else:
            print(__doc__, file=sys.stderr)
            return 2
    work = tempfile.mkdtemp(prefix="zavrin-html-bench.")
    try:
        workspace = os.path.join(work, "ws")
        # --size: one of the fixed workspaces of the other benchmarks instead.
        shape = ["--size", size] if size else ["--files", str(files), "--table-bytes", str(table_bytes)]
        subprocess.run([os.path.join(bin_dir, "gen_workspace"), workspace] + shape, check=True)
        page = os.path.join(work, "report.html")
        subprocess.run([os.path.join(bin_dir, "zavrin"), "analyze", "--html", page, "--no-save-settings"],
                       cwd=workspace, check=True)
        with open(page, encoding="utf-8") as text:
            html = text.read()
        files = changes = 0
        opening = '<script type="application/json" id="mod-data-'
        at = html.find(opening)
        while at >= 0:
            start = html.index(">", at) + 1
            for file in json.loads(html[start:html.index("</script>", start)]):
                files += 1
                changes += len(file[5])  # one digit per change: its kind
            at = html.find(opening, start)
        print("report: %d files, %d changes, %.1f MB" % (files, changes, os.path.getsize(page) / 1e6))
        for run in range(runs):
            browser = Browser()
            try:
                # Notes when the mod list first shows (DevTools' own script,
                # outside the page's content policy).
                browser.command("Page.addScriptToEvaluateOnNewDocument", {"source": MOD_LIST_WATCH})
                browser.command("Page.navigate", {"url": "file://" + page})
                browser.wait_for("Page.loadEventFired")
                paint = browser.evaluate(
                    "(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime || -1")
                loaded = browser.evaluate("performance.getEntriesByType('navigation')[0].loadEventEnd")
                listed = browser.evaluate("window.zavrinModListShown || -1")
                searched, again, unfolded, rows = browser.evaluate(MEASURE_SEARCH)
                print("run %d: mod list shown %.0f ms, first contentful paint %.0f ms, load event end %.0f ms, "
                      "first search ('cost', right after the load) %.0f ms, next search ('stats/') %.0f ms, "
                      "first mod unfolded %.0f ms (%d file rows)"
                      % (run + 1, listed, paint, loaded, searched, again, unfolded, rows))
            finally:
                browser.close()
    finally:
        if keep:
            print("kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
