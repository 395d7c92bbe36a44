// SPDX-License-Identifier: GPL-3.0-or-later
// Pages of the template sets in headless chromium: first paint and first contentful paint
// of each, and the time one keystroke in the list's search field takes until the next
// frame is drawn (medians of R loads and keystrokes). Used by bench/browser.sh.
//   node bench/browser.js RUNS PAGE...
"use strict";
const puppeteer = require("puppeteer-core");
const fs = require("fs");

const [runs, ...pages] = process.argv.slice(2);
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const profile = fs.mkdtempSync("/tmp/linkwerk-bench-chromium-");
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: "new",
                                            args, userDataDir: profile });
  for (const file of pages) {
    const paint = [], contentful = [], keys = [];
    for (let r = 0; r < Number(runs); r++) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1920, height: 1080 });
      await page.goto("file://" + file, { waitUntil: "load" });
      await new Promise((done) => setTimeout(done, 100));
      const entries = await page.evaluate(() =>
          Object.fromEntries(performance.getEntriesByType("paint").map((e) => [e.name, e.startTime])));
      paint.push(entries["first-paint"]);
      contentful.push(entries["first-contentful-paint"]);
      if (await page.$(".suche input")) {
        // One keystroke: the input event, the rows hidden, style and layout, the next frame.
        for (const text of ["a", "an", "e", "1"]) {
          keys.push(await page.$eval(".suche input", (input, text) => new Promise((done) => {
            const start = performance.now();
            input.value = text;
            input.dispatchEvent(new Event("input"));
            requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
          }), text));
        }
      }
      await page.close();
    }
    const script = await (async () => {
      const html = fs.readFileSync(file, "utf8");
      return [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].reduce((n, m) => n + Buffer.byteLength(m[1]), 0);
    })();
    console.log(`${file.split("/").slice(-2).join("/")}: first paint ${median(paint).toFixed(0)} ms, ` +
                `first contentful paint ${median(contentful).toFixed(0)} ms` +
                (keys.length ? `, keystroke ${median(keys).toFixed(1)} ms (max ${Math.max(...keys).toFixed(1)})` : "") +
                `, script ${script} bytes`);
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
})();
