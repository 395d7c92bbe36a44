// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the HTML5 template sets' pages in Debian's headless chromium: the list's search
// field narrows the rows and its column headers sort by value, the music list's player
// goes on with the next row, the gallery's viewer opens, moves, closes and gives focus
// back; axe-core finds no violation in any page, light and dark, at 360 and 1920 px.
// Screenshots of each page go to SHOTS_DIR.
//
//   node browser.js SHOTS_DIR PAGE...      (a page as "family=path")
"use strict";
const puppeteer = require("puppeteer-core");
const fs = require("fs");
const path = require("path");
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

const [shots, ...pages] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FEHLER ") + what);
  if (!ok) failures++;
}

const texts = (page, selector) =>
  page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent.trim()));
const visibleNames = (page) => texts(page, "table.liste tbody tr:not([hidden]) td a");

const families = {
  async liste(page, name) {
    const all = await visibleNames(page);
    await page.focus(".suche input");
    await page.keyboard.type("ü");
    const narrowed = await visibleNames(page);
    check(narrowed.length > 0 && narrowed.length < all.length &&
          narrowed.every((text) => text.toLowerCase().includes("ü")),
          `${name}: die Suche "ü" zeigt ${narrowed.length} von ${all.length} Zeilen`);
    await page.keyboard.press("Backspace");
    check((await visibleNames(page)).length === all.length, `${name}: leere Suche zeigt alle`);
    // The size column sorts by bytes, not by the text "2,0 KB" < "900 Bytes".
    const sizeHead = (await page.$$("table.liste thead th"))[1];
    const button = await sizeHead.$("button");
    await button.focus();
    await page.keyboard.press("Enter");
    const bytes = await page.$$eval("table.liste tbody tr td:nth-child(2)",
                                    (cells) => cells.map((cell) => Number(cell.dataset.wert)));
    const sorted = bytes.every((value, i) => i === 0 || bytes[i - 1] <= value);
    check(sorted && await sizeHead.evaluate((th) => th.getAttribute("aria-sort")) === "ascending",
          `${name}: Größe aufsteigend nach Bytes (${bytes.join(" ")}), aria-sort`);
    await page.keyboard.press("Enter");
    const down = await page.$$eval("table.liste tbody tr td:nth-child(2)",
                                   (cells) => cells.map((cell) => Number(cell.dataset.wert)));
    check(down.join() === bytes.slice().reverse().join() &&
          await sizeHead.evaluate((th) => th.getAttribute("aria-sort")) === "descending",
          `${name}: Größe absteigend`);
  },
  async musik(page, name) {
    // Sorted by title descending and filtered to the ".wav" files, a click on the first
    // title plays it and the player goes on with the next visible row.
    const titleButton = await page.$("table.liste thead th:nth-child(2) button");
    await titleButton.click();
    await titleButton.click();
    await page.type(".suche input", ".wav");
    await page.$eval(".suche input", (input) => {
      input.value = "";
      input.dispatchEvent(new Event("input"));
    });
    const order = await visibleNames(page);
    const first = await page.$("table.liste tbody tr:not([hidden]) a");
    await first.focus();
    await page.keyboard.press("Enter");
    const playing = () => page.$eval("tr.spielt a", (a) => a.textContent.trim()).catch(() => "");
    check(await playing() === order[0], `${name}: Enter auf "${order[0]}" spielt es`);
    await page.waitForFunction(
        (second) => { const a = document.querySelector("tr.spielt a");
                      return a && a.textContent.trim() === second; },
        { timeout: 15000 }, order[1]).catch(() => {});
    check(await playing() === order[1],
          `${name}: danach spielt die nächste Zeile "${order[1]}" (${await playing()})`);
    check(await page.$eval("tr.spielt", (tr) => tr.getAttribute("aria-current")) === "true",
          `${name}: die spielende Zeile trägt aria-current`);
    await page.screenshot({ path: path.join(shots, "musik-spielt.png") });
  },
  async galerie(page, name) {
    const links = await page.$$(".galerie a:not([download])");
    if (!(await page.$("#betrachter"))) { check(false, `${name}: kein Betrachter`); return; }
    await links[0].focus();
    await page.keyboard.press("Enter");
    const state = () => page.evaluate(() => {
      const dialog = document.getElementById("betrachter");
      return { open: dialog.open, caption: dialog.querySelector("figcaption").textContent,
               inside: dialog.contains(document.activeElement),
               src: (dialog.querySelector("img:not([hidden]), video:not([hidden])") || {}).src };
    });
    // The viewer shows what the link targets, or the photo it names beside its own page.
    const hrefs = await page.$$eval(".galerie a:not([download])", (as) => as.map(
        (a) => a.dataset.ansicht
        ? new URL(a.dataset.ansicht.split("/").map(encodeURIComponent).join("/"), location.href).href
        : a.href));
    const captions = await texts(page, ".galerie a span");
    let s = await state();
    check(s.open && s.inside && s.src === hrefs[0] && s.caption.includes(captions[0]),
          `${name}: Enter öffnet "${captions[0]}" mit dem Fokus im Betrachter`);
    await page.screenshot({ path: path.join(shots, `${name.replace(/\W+/g, "-")}-betrachter.png`) });
    await page.evaluate(axeSource);
    const open = await page.evaluate(() => axe.run(document, { resultTypes: ["violations"] }));
    check(open.violations.length === 0, `${name}: axe im offenen Betrachter ` +
          open.violations.map((v) => `${v.id}: ${v.nodes[0].html}`).join("; "));
    await page.keyboard.press("ArrowRight");
    s = await state();
    check(s.src === hrefs[1] && s.caption.includes(captions[1]), `${name}: Pfeil rechts zeigt das nächste`);
    await page.keyboard.press("End");
    s = await state();
    check(s.src === hrefs[hrefs.length - 1], `${name}: Ende zeigt das letzte`);
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowLeft");
    s = await state();
    check(s.src === hrefs[0], `${name}: Pos1, dann Pfeil links bleibt beim ersten`);
    for (let i = 0; i < 6; i++) await page.keyboard.press("Tab");
    s = await state();
    check(s.inside, `${name}: Tab bleibt im Betrachter`);
    await page.keyboard.press("Escape");
    s = await state();
    const back = await page.evaluate(() => document.activeElement === document.querySelector(".galerie a"));
    check(!s.open && back, `${name}: Esc schließt, der Fokus ist zurück auf dem Vorschaubild`);
  },
  async seite() {},
};

(async () => {
  const profile = fs.mkdtempSync("/tmp/linkwerk-chromium-");
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--mute-audio",
                "--autoplay-policy=no-user-gesture-required", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: "new",
                                            args, userDataDir: profile });
  try {
    for (const entry of pages) {
      const [family, file] = entry.split("=");
      const name = `${family} ${path.basename(path.dirname(file))}/${path.basename(file)}`;
      const page = await browser.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.setViewport({ width: 1920, height: 1080 });
      await page.goto("file://" + file);
      await families[family](page, name);
      check(errors.length === 0, `${name}: keine Skriptfehler ${errors.join("; ")}`);
      for (const scheme of ["light", "dark"]) {
        for (const width of [360, 1920]) {
          const fresh = await browser.newPage();
          await fresh.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
          await fresh.setViewport({ width, height: width === 360 ? 740 : 1080 });
          await fresh.goto("file://" + file);
          await fresh.evaluate(axeSource);
          const result = await fresh.evaluate(() => axe.run(document, { resultTypes: ["violations"] }));
          const found = result.violations.map((v) => `${v.id} (${v.nodes.length}): ${v.nodes[0].html}`);
          check(found.length === 0, `${name}: axe ${scheme} ${width} px ${found.join("; ")}`);
          const base = `${family}-${path.basename(path.dirname(file))}-${path.basename(file, ".html")}-${scheme}-${width}.png`;
          await fresh.screenshot({ path: path.join(shots, base) });
          await fresh.close();
        }
      }
      await page.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
})().catch((error) => { console.log("FEHLER " + error.stack); process.exit(1); });
