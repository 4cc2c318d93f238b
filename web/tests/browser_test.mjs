// The browser build in Debian's Chromium (found on PATH, or $CHROMIUM),
// driven by playwright-core in a 390 x 844 phone viewport with touch.
//
//   node web/tests/browser_test.mjs BUILD_DIR
//
// Serves BUILD_DIR (build/web) on 127.0.0.1 on a free port, loads the page,
// and checks the page's own read-only status (window.skaterPage). Screenshots
// go to BUILD_DIR/screenshots.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {after, before, test} from "node:test";
import {createRequire} from "node:module";

const buildDir = path.resolve(process.argv[2] || "build/web");
const shots = path.join(buildDir, "screenshots");
const require = createRequire(import.meta.url);

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  return null;
}

// The store's test program in a page of its own, with its arguments from the
// query, e.g. store-test.html?--gtest_filter=...
const storeTestPage = `<!doctype html><meta charset="utf-8"><title>store test</title><link rel="icon" href="data:,">
<script>
  const page = (window.skaterPage = {state: "loading", exitCode: null, output: []});
  window.Module = {
    arguments: location.search.substring(1).split("&").filter(Boolean).map(decodeURIComponent),
    print: (t) => page.output.push(t),
    printErr: (t) => page.output.push(t),
    onExit: (code) => { page.state = "exited"; page.exitCode = code; },
    onAbort: (what) => { page.state = "failed"; page.output.push(String(what)); },
  };
</script><script src="engine/store/engine_store_web_tests.js"></script>`;

// A check program on a canvas laid out as the game's page lays out its own.
const checkPage = (program) => `<!doctype html><meta charset="utf-8"><title>check</title><link rel="icon" href="data:,">
<style>html, body { margin: 0; overflow: hidden; } #canvas { display: block; width: 390px; height: 844px; }</style>
<canvas id="canvas"></canvas><script>
  const page = (window.skaterPage = {state: "loading", exitCode: null, output: []});
  window.Module = {
    canvas: document.getElementById("canvas"),
    print: (t) => page.output.push(t),
    printErr: (t) => page.output.push(t),
    onExit: (code) => { page.state = "exited"; page.exitCode = code; },
    onAbort: (what) => { page.state = "failed"; page.output.push(String(what)); },
  };
</script><script src="web-tests/${program}.js"></script>`;

const types = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
               ".data": "application/octet-stream", ".png": "image/png",
               ".webmanifest": "application/manifest+json"};

// network.cut: the server drops every connection, as a phone without a
// network would never reach it.
const network = {cut: false};

function serve(root) {
  const server = http.createServer((req, res) => {
    if (network.cut) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, "http://localhost");
    let file = decodeURIComponent(url.pathname);
    const generated = {"/store-test.html": storeTestPage, "/sdl-check.html": checkPage("sdl_smoke"),
                       "/window-check.html": checkPage("window_check")}[file];
    if (generated) {
      res.writeHead(200, {"Content-Type": types[".html"]});
      res.end(generated);
      return;
    }
    if (file.endsWith("/")) file += "index.html";
    const full = path.join(root, path.normalize(file));
    if (!full.startsWith(root + path.sep) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {"Content-Type": types[path.extname(full)] || "application/octet-stream",
                        "Cache-Control": "no-store"});
    fs.createReadStream(full).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

let browser, server, origin;

before(async () => {
  for (const f of ["skater.js", "skater.wasm", "skater.data", "index.html"]) {
    assert.ok(fs.existsSync(path.join(buildDir, f)), `${f} is missing from ${buildDir}: build the web preset first`);
  }
  const executablePath = findChromium();
  assert.ok(executablePath, "no chromium on PATH (scripts/setup installs Debian's)");
  let chromium;
  try {
    ({chromium} = require("playwright-core"));
  } catch {
    assert.fail("playwright-core is not installed: run npm ci (scripts/setup does)");
  }
  fs.mkdirSync(shots, {recursive: true});
  server = await serve(buildDir);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath,
    headless: true,
    // This machine has no network beyond localhost; the player must touch
    // the page before audio may play, as on a phone.
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
           "--disable-quic", "--autoplay-policy=document-user-activation-required"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh phone-sized page that records every console error and page error.
async function phonePage(options = {}) {
  const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 3,
                                            isMobile: true, hasTouch: true, ...options});
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("requestfailed", (r) => errors.push(`request failed: ${r.url()}`));
  page.on("response", (r) => { if (r.status() >= 400) errors.push(`${r.status()} for ${r.url()}`); });
  return {context, page, errors};
}

async function finished(page, timeout = 60000) {
  await page.waitForFunction(() => ["exited", "failed"].includes(window.skaterPage?.state), null, {timeout});
  return page.evaluate(() => window.skaterPage);
}

test("the page, in English, loads the data, runs the game's frames and shows no console error", async () => {
  const {context, page, errors} = await phonePage();
  const progress = [];
  const messages = [];
  await page.exposeFunction("reportFill", (w) => progress.push(w));
  await page.exposeFunction("reportMessage", (text) => messages.push(text));
  await page.addInitScript(() => {
    new MutationObserver(() => window.reportFill(document.getElementById("fill").style.width))
      .observe(document, {subtree: true, attributes: true, attributeFilter: ["style"]});
    document.addEventListener("DOMContentLoaded", () => {
      const message = document.getElementById("message");
      window.reportMessage(message.textContent);
      new MutationObserver(() => window.reportMessage(message.textContent))
        .observe(message, {subtree: true, childList: true, characterData: true});
    });
  });
  await page.goto(`${origin}/?--headless&--frames=60&--seed=1`);
  const status = await finished(page);
  await page.screenshot({path: path.join(shots, "page.png")});
  assert.equal(status.state, "exited", status.output.join("\n"));
  assert.equal(status.exitCode, 0, status.output.join("\n"));
  assert.ok(status.output.some((l) => l.includes("ran 60 frames")), status.output.join("\n"));
  assert.ok(status.output.some((l) => l.includes("assets from /assets")), status.output.join("\n"));
  assert.equal(progress.at(-1), "100%", `the loading bar went ${progress.join(", ")}`);
  assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
  assert.deepEqual([...new Set(messages)], ["Loading…", "Starting…"]);
  // The run's closing line stays on the console, off the canvas.
  assert.equal(await page.evaluate(() => document.getElementById("overlay").classList.contains("hidden")), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the canvas fills the portrait screen, its buffer at most twice its CSS pixels on a 3x screen, and the page " +
     "neither scrolls, zooms nor selects", async () => {
  const {context, page, errors} = await phonePage();
  // Frames on time, whatever this machine manages: the density stays capped.
  await page.addInitScript(virtualDisplay, 60);
  await page.goto(`${origin}/`);
  await until(page, "g.result === 'ready'", 600, "the level is set up");
  const layout = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const r = c.getBoundingClientRect();
    const style = getComputedStyle(document.body);
    return {css: [r.width, r.height], pixels: [c.width, c.height], touchAction: getComputedStyle(c).touchAction,
            userSelect: style.userSelect || style.webkitUserSelect,
            scrollable: document.scrollingElement.scrollHeight > innerHeight};
  });
  assert.deepEqual(layout.css, [390, 844]);
  assert.deepEqual(layout.pixels, [780, 1688]);
  assert.equal(layout.touchAction, "none");
  assert.equal(layout.userSelect, "none");
  assert.equal(layout.scrollable, false);

  // A drag and a double tap, as a finger makes them.
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => cdp.send("Input.dispatchTouchEvent",
                                         {type, touchPoints: type === "touchEnd" ? [] : [{x, y, id: 1}]});
  await touch("touchStart", 200, 700);
  for (let y = 680; y >= 200; y -= 40) await touch("touchMove", 200, y);
  await touch("touchEnd");
  await page.touchscreen.tap(200, 400);
  await page.touchscreen.tap(200, 400);
  const after = await page.evaluate(() => ({scrollY, scale: visualViewport.scale,
                                            selection: String(getSelection())}));
  assert.deepEqual(after, {scrollY: 0, scale: 1, selection: ""});
  assert.deepEqual(errors, []);
  await context.close();
});

test("audio starts on the first tap", async () => {
  const {context, page, errors} = await phonePage();
  // A context made as the game's audio makes one: through the page's
  // AudioContext, before the player has touched anything.
  await page.addInitScript(() => {
    document.addEventListener("DOMContentLoaded", () => { window.testAudio = new AudioContext(); });
  });
  await page.goto(`${origin}/?--headless&--frames=1`);
  await finished(page);
  assert.equal(await page.evaluate(() => window.testAudio.state), "suspended");
  await page.touchscreen.tap(195, 422);
  await page.waitForFunction(() => window.testAudio.state === "running", null, {timeout: 10000});
  assert.deepEqual(errors, []);
  await context.close();
});

test("the store keeps what it wrote across a reload, in the browser's own localStorage", async () => {
  const {context, page, errors} = await phonePage();
  const done = async () => {
    const status = await finished(page);
    assert.equal(status.exitCode, 0, status.output.join("\n"));
    return status.output;
  };
  const only = (name) => `?--gtest_also_run_disabled_tests&--gtest_filter=BrowserReload.DISABLED_${name}`;
  await page.goto(`${origin}/store-test.html`);
  const suite = await done();
  assert.ok(suite.some((l) => l.includes("[  PASSED  ]")), suite.join("\n"));
  await page.goto(`${origin}/store-test.html${only("WriteBeforeReload")}`);
  await done();
  assert.equal(await page.evaluate(() => localStorage.getItem("skater.reload-test:Level")), "i7");
  // The same page reloaded, now told to read.
  await page.evaluate((query) => history.replaceState(null, "", query), only("ReadAfterReload"));
  await page.reload();
  const read = await done();
  assert.ok(read.some((l) => l.includes("[  PASSED  ] 1 test")), read.join("\n"));
  assert.deepEqual(errors, []);
  await context.close();
});

test("SDL2 as built here opens a high-density WebGL 2 window, an audio context, and takes a finger", async () => {
  const {context, page, errors} = await phonePage();
  await page.goto(`${origin}/sdl-check.html`);
  await page.waitForFunction(() => window.skaterPage.output.some((l) => l.startsWith("openal")) ||
                                   window.skaterPage.state !== "loading", null, {timeout: 30000});
  let status = await page.evaluate(() => window.skaterPage);
  const lines = status.output.join("\n");
  assert.match(lines, /^drawable 1170x2532$/m);
  assert.match(lines, /^gl OpenGL ES 3\.0 \(WebGL 2\.0/m);
  assert.match(lines, /^pixel 64 128 191$/m);
  assert.match(lines, /^openal ok$/m);
  await page.touchscreen.tap(97.5, 633);
  status = await finished(page, 10000);
  assert.equal(status.exitCode, 0, status.output.join("\n"));
  // SDL's finger position is a fraction of the canvas.
  const finger = /^finger ([\d.]+) ([\d.]+)$/.exec(status.output.at(-1));
  assert.ok(finger, status.output.join("\n"));
  assert.ok(Math.abs(finger[1] - 0.25) < 0.01 && Math.abs(finger[2] - 0.75) < 0.01, finger[0]);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the engine's window runs its frames in the page, follows each finger by its id and vibrates through the " +
     "page", async () => {
  const {context, page, errors} = await phonePage();
  // The page's vibration interface, recording what it is asked (headless
  // Chromium has no vibrator to ask).
  await page.addInitScript(() => {
    window.vibrations = [];
    navigator.vibrate = (pattern) => window.vibrations.push(pattern) > 0;
  });
  await page.goto(`${origin}/window-check.html`);
  await page.waitForFunction(() => window.skaterPage.output.includes("frames running") ||
                                   window.skaterPage.state !== "loading", null, {timeout: 30000});
  const output = () => page.evaluate(() => window.skaterPage.output);
  assert.equal((await output())[0], "drawable 780x1688", (await output()).join("\n"));

  // Two fingers land, the first moves, then the second lifts and then the
  // first (CSS pixels; the window reports drawable pixels, 2 to one on this
  // 3x screen, y up).
  const cdp = await context.newCDPSession(page);
  const send = (type, touchPoints) => cdp.send("Input.dispatchTouchEvent", {type, touchPoints});
  await send("touchStart", [{x: 130, y: 633, id: 7}]);
  await send("touchStart", [{x: 130, y: 633, id: 7}, {x: 260, y: 211, id: 9}]);
  await send("touchMove", [{x: 195, y: 422, id: 7}, {x: 260, y: 211, id: 9}]);
  await send("touchEnd", [{x: 260, y: 211, id: 9}]);
  await send("touchEnd", []);
  const expected = [["down", 0, 260, 422], ["down", 1, 520, 1266], ["move", 0, 390, 844], ["up", 1, 520, 1266],
                    ["up", 0, 390, 844]];
  const pointerLines = (lines) => lines.filter((l) => /^(down|move|up) /.test(l));
  await page.waitForFunction((n) => window.skaterPage.output.filter((l) => /^(down|move|up) /.test(l)).length >= n,
                             expected.length, {timeout: 10000}).catch(() => {});
  const events = pointerLines(await output());
  const message = events.join("\n");
  assert.equal(events.length, expected.length, message);
  events.forEach((line, i) => {
    const [what, id, x, y] = line.split(" ");
    const [wantWhat, wantId, wantX, wantY] = expected[i];
    assert.equal(what, wantWhat, message);
    assert.equal(Number(id), wantId, message);
    // Within one CSS pixel: the browser rounds touch positions to whole ones.
    assert.ok(Math.abs(x - wantX) <= 2 && Math.abs(y - wantY) <= 2, message);
  });
  // Each release vibrated for 25 ms; without the interface nothing does.
  assert.deepEqual(await page.evaluate(() => window.vibrations), [25, 25]);
  assert.deepEqual((await output()).filter((l) => l.startsWith("vibrate")), ["vibrate 1", "vibrate 1"]);
  await page.evaluate(() => { delete navigator.vibrate; Navigator.prototype.vibrate = undefined; });
  await send("touchStart", [{x: 100, y: 100, id: 3}]);
  await send("touchEnd", []);
  await page.waitForFunction(() => window.skaterPage.output.filter((l) => l.startsWith("vibrate")).length >= 3, null,
                             {timeout: 10000});
  assert.equal((await output()).filter((l) => l.startsWith("vibrate")).at(-1), "vibrate 0");
  assert.deepEqual(errors, []);
  await context.close();
});

// The game's status after its latest frame (window.skaterPage.game).
const gameStatus = (page) => page.evaluate(() => window.skaterPage.game);

// Waits, frame by frame, until `condition` (an expression over the status
// `g`) holds, for at most `frames` frames of the game; fails saying what was
// awaited and what the status was when the game stops or the frames run out.
async function until(page, condition, frames, what) {
  const start = (await gameStatus(page))?.frames ?? 0;
  const handle = await page.waitForFunction(({condition, limit}) => {
    const p = window.skaterPage;
    const g = p.game;
    const holds = g && new Function("g", `return (${condition});`)(g);
    if (holds) return {ok: true, g};
    if (p.state === "failed" || p.state === "exited") return {ok: false, g, why: `the page ${p.state}`};
    if (g && g.frames > limit) return {ok: false, g, why: `not within ${limit} frames`};
    return false;
  }, {condition, limit: start + frames}, {timeout: 0, polling: "raf"});
  const result = await handle.jsonValue();
  if (!result.ok) {
    const output = (await page.evaluate(() => window.skaterPage.output)).slice(-15).join("\n");
    assert.fail(`${what}: ${result.why}; status ${JSON.stringify(result.g)}\n${output}`);
  }
  return result.g;
}

// The player's answer to reporting as the page's store keeps it ("i1" yes,
// "i0" no), or null before the question is answered.
const storedConsent = (page) => page.evaluate(() => localStorage.getItem("skater.progress:ReportingConsent"));

// Answers the first launch's question about reporting with NO, the lower of
// its two buttons; until then it covers the start panel.
async function declineReporting(page) {
  await page.touchscreen.tap(195, 565);
  await page.waitForFunction(() => localStorage.getItem("skater.progress:ReportingConsent") === "i0", null,
                             {timeout: 10000});
}

// Fingers on the screen as CDP touch events. A press or a move lists every
// finger down; a release lists the fingers that lift.
function touchScreen(cdp) {
  const down = new Map();
  const points = (ids) => ids.map((id) => ({id, x: down.get(id)[0], y: down.get(id)[1]}));
  const send = (type, ids) => cdp.send("Input.dispatchTouchEvent", {type, touchPoints: points(ids)});
  return {
    put: (id, x, y) => {
      down.set(id, [x, y]);
      return send("touchStart", [...down.keys()]);
    },
    move: async (id, path) => {
      for (const p of path) {
        down.set(id, p);
        await send("touchMove", [...down.keys()]);
      }
    },
    lift: async (id) => {
      await send("touchEnd", [id]);
      down.delete(id);
    },
  };
}

test("the game runs in its window: a tap starts the level, a finger steers, the round ends, a tap leads on " +
     "and the progress survives a reload", async () => {
  const {context, page, errors} = await phonePage();
  // Playwright's evaluate counts as a user gesture, which would let audio
  // start before any touch: until the tap, the page says when the level is
  // ready on its console instead.
  await page.addInitScript(() => {
    const watch = () => {
      if (window.skaterPage?.game?.result === "ready") {
        console.log("test: ready");
      } else {
        requestAnimationFrame(watch);
      }
    };
    requestAnimationFrame(watch);
  });
  const readyLine = page.waitForEvent("console", {predicate: (m) => m.text() === "test: ready", timeout: 60000});
  // A fresh context: nothing stored yet.
  await page.goto(`${origin}/`);
  await readyLine;
  const audioBeforeTap = await page.evaluate(() => window.skaterPage.audio);
  const ready = await gameStatus(page);
  assert.equal(ready.level, 1);
  assert.ok(ready.lettersTotal > 0, JSON.stringify(ready));
  assert.equal(ready.storedDiamonds, 0);

  // The game's sound waits for the player's first touch.
  assert.ok(audioBeforeTap.length > 0, "the game made no audio context");
  assert.ok(audioBeforeTap.every((state) => state === "suspended"), `audio before the tap: ${audioBeforeTap}`);

  // A first launch asks whether the game may report how it is played; the
  // question covers the start panel until it is answered (NO, the lower of
  // its two buttons).
  assert.equal(await storedConsent(page), null);
  const asked = await gameStatus(page);
  await page.touchscreen.tap(195, 422);
  await until(page, `g.frames > ${asked.frames + 10}`, 60, "frames after a tap on the question");
  assert.equal((await gameStatus(page)).result, "ready", "a tap on the question started the level");
  await declineReporting(page);
  await page.touchscreen.tap(195, 422);
  await until(page, "g.result === 'playing'", 120, "a tap on the start panel starts the ride");
  await page.waitForFunction(() => window.skaterPage.audio.every((state) => state === "running"), null,
                             {timeout: 10000});

  // A finger in the lower part of the screen holds the joystick: moved
  // sideways it pulls the rider off his lane, moved back it returns him. A
  // second finger that comes and goes meanwhile changes nothing.
  const screen = touchScreen(await context.newCDPSession(page));
  const x0 = (await gameStatus(page)).riderX;
  await screen.put(3, 195, 700);
  await screen.move(3, [[180, 700], [160, 700], [140, 700]]);
  const off = await until(page, `Math.abs(g.riderX - ${x0}) > 0.5`, 240, "the rider follows the finger sideways");
  await screen.put(4, 300, 760);
  await screen.move(4, [[330, 760], [360, 760]]);
  await screen.lift(4);
  await until(page, `g.frames > ${off.frames + 10}`, 120, "frames after the second finger");
  const held = await gameStatus(page);
  assert.ok(Math.abs(held.riderX - x0) > 0.5, `the second finger moved the rider: ${JSON.stringify(held)}`);
  await screen.move(3, [[170, 700], [195, 700]]);
  await until(page, `Math.abs(g.riderX - ${x0}) < ${Math.abs(held.riderX - x0) - 0.3}`, 240,
              "the rider follows the first finger back");
  await screen.lift(3);
  const rode = await gameStatus(page);
  assert.equal(rode.result, "playing", JSON.stringify(rode));

  const end = await until(page, "g.result === 'complete' || g.result === 'failed'", 60 * 120, "the round ends");
  await page.screenshot({path: path.join(shots, "round-end.png")});
  assert.ok(end.lettersMatched <= end.lettersTotal, JSON.stringify(end));
  const complete = end.result === "complete";
  if (complete) assert.ok(end.storedDiamonds > 0, JSON.stringify(end));

  // The panel's control (NEXT, or RESTART after a crash) shows up a moment
  // later below the panel's middle; a finger taps it until a level is set up
  // in the freshly loaded scene.
  // The status is looked at before each tap: a tap once the next level is
  // ready would start its ride.
  for (let tries = 0; ; ++tries) {
    const g = await gameStatus(page);
    if (g.result === "ready" || g.result === "loading") break;
    assert.ok(tries < 40, `the outcome's control did not lead on: ${JSON.stringify(g)}`);
    await page.touchscreen.tap(195, 541);
    await until(page, `g.frames >= ${g.frames + 15} || g.result === 'ready' || g.result === 'loading'`, 600,
                "frames after a tap");
  }
  const next = await until(page, "g.result === 'ready'", 600, "the next try is set up");
  assert.equal(next.level, complete ? 2 : 1, JSON.stringify(next));
  assert.equal(next.storedLevels, complete ? 2 : 0, JSON.stringify(next));

  await page.reload();
  const again = await until(page, "g.result === 'ready'", 600, "the reloaded page sets the level up");
  assert.equal(again.level, next.level, "the level after the reload");
  assert.equal(again.storedLevels, next.storedLevels, "the stored level count after the reload");
  assert.equal(again.storedDiamonds, end.storedDiamonds, "the stored diamonds after the reload");
  assert.equal(await storedConsent(page), "i0", "the answer to the question after the reload");
  assert.deepEqual(errors, []);
  await context.close();
});

test("the autoplay from the query plays a level in the window to its end, and the level reached survives a reload",
     async () => {
  const {context, page, errors} = await phonePage();
  // Every distinct number of matched letters, as the frames show them.
  await page.addInitScript(() => {
    window.lettersSeen = [];
    const sample = () => {
      const g = window.skaterPage?.game;
      if (g && g.result === "playing" && g.lettersMatched !== window.lettersSeen.at(-1)) {
        window.lettersSeen.push(g.lettersMatched);
      }
      requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await page.goto(`${origin}/?--autoplay&--levels=1&--seed=3`);
  const first = await until(page, "g.result === 'ready'", 600, "the level is set up");
  assert.equal(first.storedLevels, 0);
  const end = await until(page, "g.result === 'complete' || g.result === 'failed'", 60 * 120, "the round ends");
  await page.screenshot({path: path.join(shots, "autoplay-end.png")});
  assert.equal(end.result, "complete", JSON.stringify(end));
  const seen = await page.evaluate(() => window.lettersSeen);
  assert.ok(seen.length >= 3 && seen.every((n, i) => i === 0 || n > seen[i - 1]), `letters matched went ${seen}`);
  assert.equal(end.lettersMatched, end.lettersTotal, JSON.stringify(end));

  // The bot presses next; the program then ends with the level's report.
  const status = await finished(page, 120000);
  assert.equal(status.exitCode, 0, status.output.join("\n"));
  const report = status.output.find((l) => l.startsWith("{"));
  assert.ok(report, status.output.join("\n"));
  assert.equal(JSON.parse(report).letters_matched, end.lettersTotal, report);
  assert.ok(status.output.some((l) => l.includes("autoplay played 1 of 1 levels: 1 complete")),
            status.output.join("\n"));
  // Nothing of the developer log is drawn over the level-complete panel.
  assert.equal(await page.evaluate(() => document.getElementById("overlay").classList.contains("hidden")), true);
  await page.screenshot({path: path.join(shots, "autoplay-exit.png")});

  // Without a query the reloaded page opens the next level.
  await page.goto(`${origin}/`);
  const again = await until(page, "g.result === 'ready'", 600, "the reloaded page sets the level up");
  assert.equal(again.storedLevels, 2, JSON.stringify(again));
  assert.equal(again.level, 2, JSON.stringify(again));
  assert.equal(again.storedDiamonds, JSON.parse(report).total_diamonds, JSON.stringify(again));
  assert.deepEqual(errors, []);
  await context.close();
});

// Makes the page's display refresh `hz` times a second on a clock of its own:
// every animation frame moves the page's clock (performance.now) on by one
// refresh, however long this machine took to get there, so the game runs as
// it would on such a display. After each refresh window.virtualDisplay
// holds when (in the display's milliseconds) and at which game frame the
// rider crossed the finish line and the level completed.
function virtualDisplay(hz) {
  const interval = 1000 / hz;
  let now = performance.now();
  performance.now = () => now;
  let waiting = [];
  let nextId = 1;
  const seen = (window.virtualDisplay = {hz, refreshes: 0, finishLine: null, complete: null});
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    now += interval;
    ++seen.refreshes;
    const callbacks = waiting;
    waiting = [];
    for (const [, callback] of callbacks) callback(now);
    const g = window.skaterPage?.game;
    if (!g) return;
    if (g.pastFinishLine && !seen.finishLine) seen.finishLine = {frames: g.frames, ms: now};
    if (g.result === "complete" && !seen.complete) seen.complete = {frames: g.frames, ms: now, lettersMatched: g.lettersMatched, lettersTotal: g.lettersTotal};
  };
  window.requestAnimationFrame = (callback) => {
    if (waiting.length === 0) channel.port2.postMessage(0);
    waiting.push([nextId, callback]);
    return nextId++;
  };
  window.cancelAnimationFrame = (id) => { waiting = waiting.filter(([other]) => other !== id); };
}

test("game frames keep the game's rate on a 120 Hz display: the finish roll takes as many frames and as long " +
     "as at 60 Hz", async () => {
  // The autoplay rides the first level on each display; the roll from the
  // finish line to the level's completion counts frames (the energy drains
  // a step a frame) and then turns the rider round in a second.
  const ride = async (hz) => {
    const {context, page, errors} = await phonePage({deviceScaleFactor: 1});
    await page.addInitScript(virtualDisplay, hz);
    await page.goto(`${origin}/?--autoplay&--levels=1&--seed=3`);
    await page.waitForFunction(() => window.virtualDisplay.complete || window.skaterPage.state !== "loading" &&
                                     window.skaterPage.state !== "running", null, {timeout: 240000, polling: 200});
    const seen = await page.evaluate(() => window.virtualDisplay);
    assert.ok(seen.complete, `${hz} Hz: the level did not complete: ${JSON.stringify(seen)}`);
    assert.equal(seen.complete.lettersMatched, seen.complete.lettersTotal, `${hz} Hz: ${JSON.stringify(seen)}`);
    assert.deepEqual(errors, []);
    await context.close();
    return {frames: seen.complete.frames - seen.finishLine.frames,
            seconds: (seen.complete.ms - seen.finishLine.ms) / 1000};
  };
  const [at60, at120] = await Promise.all([ride(60), ride(120)]);
  const said = `at 60 Hz ${JSON.stringify(at60)}, at 120 Hz ${JSON.stringify(at120)}`;
  assert.ok(at60.frames > 45, said);
  assert.ok(Math.abs(at120.frames - at60.frames) <= 2, said);
  assert.ok(Math.abs(at120.seconds - at60.seconds) <= 0.05, said);
  // Both at the game's 45 frames a second.
  for (const roll of [at60, at120]) assert.ok(Math.abs(roll.frames / roll.seconds - 45) < 1.5, said);
});

test("the drawing buffer's density drops to one pixel a CSS pixel while frames run late, once no finger is held",
     async () => {
  const {context, page, errors} = await phonePage();
  // A display that refreshes 20 times a second: every game frame comes late
  // for the game's 45 (or the loading screen's 60) a second.
  await page.addInitScript(virtualDisplay, 20);
  await page.addInitScript(() => {
    window.bufferWidths = [];
    const canvas = () => document.getElementById("canvas");
    const watch = () => {
      if (window.skaterPage?.game && canvas().width !== window.bufferWidths.at(-1)) {
        window.bufferWidths.push(canvas().width);
      }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.goto(`${origin}/`);
  await until(page, "g.frames > 0", 600, "the first frame");
  // A finger held meanwhile keeps its positions in the buffer's pixels: the
  // buffer changes only once it lifts.
  const screen = touchScreen(await context.newCDPSession(page));
  await screen.put(1, 195, 700);
  await until(page, "g.frames > 200", 600, "ten seconds of frames");
  assert.deepEqual(await page.evaluate(() => window.bufferWidths), [780]);
  await screen.lift(1);
  const lifted = (await gameStatus(page)).frames;
  await until(page, `g.frames > ${lifted + 20}`, 600, "frames after the finger lifts");
  // Two seconds of late frames at 2, 1.5 and 1.125 pixels a CSS pixel each
  // took it down a step while the finger was held.
  assert.deepEqual(await page.evaluate(() => window.bufferWidths), [780, 390]);
  assert.equal(await page.evaluate(() => document.getElementById("canvas").height), 844);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the page can be installed on a phone's home screen, and a second load with the network cut still plays",
     async () => {
  const {context, page, errors} = await phonePage();
  await page.goto(`${origin}/`);
  await until(page, "g.result === 'ready'", 600, "the level is set up");
  await declineReporting(page);
  // Ready once the service worker has kept the whole build.
  const worker = await page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then((registration) => registration.active.state),
    new Promise((resolve) => setTimeout(() => resolve("no service worker within 30 s"), 30000))]));
  assert.equal(worker, "activated");
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send("Page.getAppManifest");
  assert.deepEqual(manifest.errors, [], manifest.data);
  const parsed = JSON.parse(manifest.data);
  assert.deepEqual(parsed.icons.map((i) => i.sizes), ["192x192", "512x512", "512x512"]);
  // A test's browser context is a private window, which Chromium never
  // offers to install; nothing else may stand in the way.
  const {installabilityErrors} = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== "in-incognito"), []);
  const icon = await page.evaluate(async () => {
    const image = new Image();
    image.src = "icons/icon-512.png";
    await image.decode();
    return [image.naturalWidth, image.naturalHeight];
  });
  assert.deepEqual(icon, [512, 512]);

  network.cut = true;
  try {
    await context.setOffline(true);
    await page.reload();
    const again = await until(page, "g.result === 'ready'", 600, "the level is set up offline");
    assert.equal(again.level, 1);
    await page.touchscreen.tap(195, 422);
    const riding = await until(page, "g.result === 'playing'", 120, "a tap starts the ride offline");
    await until(page, `g.frames > ${riding.frames + 60}`, 600, "the ride goes on offline");
  } finally {
    network.cut = false;
  }
  // Nothing the page asked for went missing.
  assert.deepEqual(errors, []);
  await context.close();
});

// A collector on an origin of its own, as an OpenTelemetry Collector's OTLP
// HTTP receiver with `cors: allowed_origins` set to the page's origin would
// be: it answers the preflight, records every POST to /v1/logs and answers
// 500 to the first `failures` of them.
async function startCollector(allowedOrigin, failures) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const origin = req.headers.origin;
      const cors = origin === allowedOrigin ? {"Access-Control-Allow-Origin": origin, "Vary": "Origin"} : {};
      const url = new URL(req.url, "http://localhost");
      requests.push({method: req.method, path: url.pathname, origin, contentType: req.headers["content-type"],
                     body: Buffer.concat(chunks).toString("utf8"),
                     failed: req.method === "POST" && requests.filter((r) => r.method === "POST").length < failures});
      const request = requests.at(-1);
      if (req.method === "OPTIONS") {
        res.writeHead(204, {...cors, "Access-Control-Allow-Methods": "POST",
                            "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] || "",
                            "Access-Control-Max-Age": "7200"});
        res.end();
      } else if (req.method !== "POST" || url.pathname !== "/v1/logs") {
        res.writeHead(404, cors);
        res.end();
      } else if (request.failed) {
        res.writeHead(500, {...cors, "Content-Type": "text/plain"});
        res.end("busy");
      } else {
        res.writeHead(200, {...cors, "Content-Type": "application/json"});
        res.end("{}");
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {url: `http://127.0.0.1:${server.address().port}`, requests, close: () => server.close()};
}

const attribute = (attributes, key) => attributes.find((a) => a.key === key)?.value;

// The level events of a run as the collector received them, one line each:
// "<kind> <progression status> <text>[ = <value>]".
function levelEvents(records) {
  const lines = [];
  for (const record of records) {
    const a = record.attributes;
    const kind = attribute(a, "event.kind").stringValue;
    if (kind !== "progression" && kind !== "social.app_event") continue;
    const value = attribute(a, "event.value");
    lines.push(`${kind} ${attribute(a, "progression.status")?.stringValue ?? ""} ${attribute(a, "event.text").stringValue}` +
               (value ? ` = ${value.doubleValue}` : ""));
  }
  return lines;
}

// What the round flow reports for the levels the autoplay's report lines
// tell of: a level is named by the stored level count (0 until a level has
// completed), and the bot's lead from the last level sets the next one up.
function expectedLevelEvents(reports) {
  const lines = [];
  let stored = 0;
  for (const r of reports) {
    const name = `Level ${stored}`;
    lines.push(`progression start ${name}`, "social.app_event  Round Started = 1");
    if (r.result === "complete") {
      lines.push("social.app_event  Round Complete = 1", `progression complete ${name}`);
      stored = r.level + 1;
    } else {
      lines.push(`progression fail ${name}`);
    }
  }
  lines.push(`progression start Level ${stored}`);
  return lines;
}

const outboxKeys = (page) => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("skater.outbox:")));

test("the page's autoplay reports every level event to a collector on another origin, in order, once it recovers " +
     "from answering 500", async () => {
  const collector = await startCollector(origin, 3);
  const {context, page, errors} = await phonePage();
  try {
    const query = `?--autoplay&--levels=2&--seed=3&--analytics=on&--collector=${encodeURIComponent(collector.url)}`;
    await page.goto(`${origin}/${query}`);
    const status = await finished(page, 300000);
    assert.equal(status.exitCode, 0, status.output.join("\n"));
    const reports = status.output.filter((l) => l.startsWith("{")).map((l) => JSON.parse(l));
    assert.equal(reports.length, 2, status.output.join("\n"));

    const posts = collector.requests.filter((r) => r.method === "POST");
    assert.ok(collector.requests.some((r) => r.method === "OPTIONS"), "no preflight: the page did not ask the collector");
    assert.deepEqual(posts.map((r) => r.failed).slice(0, 4), [true, true, true, false]);
    const records = [];
    const installs = new Set();
    for (const post of posts) {
      assert.equal(post.path, "/v1/logs");
      assert.equal(post.origin, origin);
      assert.equal(post.contentType, "application/json");
      if (post.failed) continue;
      const request = JSON.parse(post.body);
      assert.equal(request.resourceLogs.length, 1);
      const [resourceLogs] = request.resourceLogs;
      const resource = resourceLogs.resource.attributes;
      assert.equal(attribute(resource, "service.name").stringValue, "skater");
      assert.equal(attribute(resource, "game.platform").stringValue, "web");
      installs.add(attribute(resource, "app.installation.id").stringValue);
      assert.equal(resourceLogs.scopeLogs[0].scope.name, "skater.reporting");
      records.push(...resourceLogs.scopeLogs[0].logRecords);
    }
    assert.equal(installs.size, 1);
    assert.match([...installs][0], /^[0-9a-f]{32}$/);
    for (const record of records) {
      assert.match(record.timeUnixNano, /^[1-9][0-9]*$/, JSON.stringify(record));
      assert.equal(typeof record.body.stringValue, "string", JSON.stringify(record));
      assert.ok(Number.isInteger(record.severityNumber), JSON.stringify(record));
      assert.ok(attribute(record.attributes, "game.time").doubleValue >= 0, JSON.stringify(record));
    }
    const uids = new Set(records.map((r) => attribute(r.attributes, "log.record.uid").stringValue));
    assert.equal(uids.size, records.length, "every record has an id of its own");
    assert.deepEqual(levelEvents(records), expectedLevelEvents(reports));
    assert.deepEqual(await outboxKeys(page), [], "the outbox is empty once the collector took everything");
    // The collector's 500s are the only faults the page saw.
    assert.deepEqual(errors.filter((e) => !e.includes(collector.url) && !e.includes("status of 500")), []);
  } finally {
    await context.close();
    collector.close();
  }
});

test("with the switch off the page sends nothing and keeps nothing", async () => {
  const collector = await startCollector(origin, 0);
  const {context, page, errors} = await phonePage();
  try {
    // Ten seconds of the game in its window: with the switch on, the start
    // alone reports the social start-up, an activation and the level's start.
    await page.goto(`${origin}/?--frames=600&--analytics=off&--collector=${encodeURIComponent(collector.url)}`);
    const status = await finished(page, 300000);
    assert.equal(status.exitCode, 0, status.output.join("\n"));
    assert.ok(status.output.some((l) => l.includes("reporting off")), status.output.join("\n"));
    assert.deepEqual(collector.requests, []);
    assert.deepEqual(await outboxKeys(page), []);
    assert.equal(await storedConsent(page), "i0");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    collector.close();
  }
});
