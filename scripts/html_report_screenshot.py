#!/usr/bin/env python3
"""Takes docs/html_report.png: the HTML report of a merge of the demo
workspace, opened in headless Chromium with a mod, one of its files, the
conflicts and the written and unwritten files unfolded.

  scripts/html_report_screenshot.py [BIN_DIR]   (default build/test/bin)
"""
import base64
import importlib.util
import os
import subprocess
import sys
import tempfile

checkout = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The browser driver of the report's benchmark, loaded from its file.
bench_source = importlib.util.spec_from_file_location("bench", os.path.join(checkout, "bench", "html_report_bench.py"))
bench = importlib.util.module_from_spec(bench_source)
bench_source.loader.exec_module(bench)

CLICK_AND_WAIT = """(function (selector) {
  var element = document.querySelector(selector);
  if (!element) return false;
  element.click();
  return new Promise(function (done) { requestAnimationFrame(function () { done(true); }); });
})(%s)"""


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(checkout, "build/test/bin"))
    with tempfile.TemporaryDirectory(prefix="zavrin-html-shot.") as work:
        demo = subprocess.run([os.path.join(checkout, "scripts/make_demo.sh"), os.path.join(work, "demo")],
                              check=True, capture_output=True, text=True).stdout.strip().splitlines()[-1]
        page = os.path.join(work, "report.html")
        subprocess.run([os.path.join(bin_dir, "zavrin"), "merge", "--html", page, "--no-save-settings"],
                       cwd=demo, check=True)
        browser = bench.Browser(1280, 1200)
        try:
            browser.command("Emulation.setDeviceMetricsOverride",
                            {"width": 1280, "height": 1200, "deviceScaleFactor": 1, "mobile": False})
            browser.command("Page.navigate", {"url": "file://" + page})
            browser.wait_for("Page.loadEventFired")
            for selector in ["#mod-list details.mod[data-mod='1'] > summary",
                             "#mod-list details.mod[data-mod='1'] details.file > summary",
                             "#conflicts-section > summary", "#written-section > summary",
                             "#unwritten-section > summary"]:
                if not browser.evaluate(CLICK_AND_WAIT % repr(selector)):
                    raise RuntimeError("nothing to click at " + selector)
            shot = browser.command("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False})
        finally:
            browser.close()
    out = os.path.join(checkout, "docs", "html_report.png")
    with open(out, "wb") as png:
        png.write(base64.b64decode(shot["data"]))
    print("screenshot: docs/html_report.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
