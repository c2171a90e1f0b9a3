// Plays the browser build in headless Chromium and checks what it shows and logs.
//
//   node web/test.cjs BUILD_DIR OUT_DIR [NATIVE_EVENTS]
//
// Serves BUILD_DIR on 127.0.0.1 and opens the page at a portrait phone size (540 x 960, touch):
//  1. the first ten levels through the game's autoplay (?headless&autoplay=10&seed=1): the page
//     reports exit status 0, the event log clears ten levels and, given NATIVE_EVENTS, equals
//     the desktop's log byte for byte; level 1, a drawn line and a reward screen are pictured
//     (OUT_DIR/web-*.png) and each picture must hold a drawn scene;
//  2. the page loaded again goes on from the progress kept in the browser's storage;
//  3. on a fresh profile, after two levels, two fingers draw level 3's two lines at once on
//     the touch screen: both lines are finished, the level is cleared, and sound is running.
// Prints the frame time. Exits non-zero on any failure.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const [buildDir, outDir, nativeEvents] = process.argv.slice(2);
const only = process.env.BAYLINE_WEB_TEST_ONLY;  // autoplay or touch: one part alone
if (!buildDir || !outDir) {
  console.error('usage: node web/test.cjs BUILD_DIR OUT_DIR [NATIVE_EVENTS]');
  process.exit(2);
}
const failures = [];
const check = (ok, what) => {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
};

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(path.resolve(buildDir), path.normalize(name));
    if (!file.startsWith(path.resolve(buildDir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}


// The colour statistics of a PNG, decoded by the page itself.
async function pictureStats(page, png) {
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const colours = new Set();
    let sum = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
      sum += d[i] + d[i + 1] + d[i + 2];
    }
    return { width: bitmap.width, height: bitmap.height, colours: colours.size, mean: sum / (3 * d.length / 28) };
  }, png.toString('base64'));
}

// Where the cars and spots of one colour are on the screen: the centres of the pixels of that
// colour in the lower (cars) and the upper (spots) part of the play area.
async function findColour(page, png, isColour) {
  return page.evaluate(async ([b64, test]) => {
    const match = new Function('r', 'g', 'b', 'return ' + test);
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const parts = [{ x: 0, y: 0, n: 0 }, { x: 0, y: 0, n: 0 }];
    const top = bitmap.height * 0.1, bottom = bitmap.height * 0.85, middle = bitmap.height * 0.5;
    for (let y = Math.floor(top); y < bottom; y++)
      for (let x = 0; x < bitmap.width; x++) {
        const i = (y * bitmap.width + x) * 4;
        if (!match(d[i], d[i + 1], d[i + 2])) continue;
        const p = parts[y > middle ? 0 : 1];
        p.x += x; p.y += y; p.n++;
      }
    return parts.map((p) => (p.n ? { x: p.x / p.n, y: p.y / p.n, n: p.n } : null));
  }, [png.toString('base64'), isColour]);
}

const readEvents = (page, file) =>
  page.evaluate((f) => { try { return Module.FS.readFile(f, { encoding: 'utf8' }); } catch (e) { return ''; } }, file);
const parse = (text) => text.split('\n').filter(Boolean).map((l) => JSON.parse(l));

// Opens the page and waits until the game runs its frames.
async function open(page, port, query, logLines) {
  await page.goto(`http://127.0.0.1:${port}/?${query}`);
  await page.waitForFunction(() => window.Module && Module.baylineStats && Module.baylineStats.frames > 2, null,
    { timeout: 60000 });
}

// Pictures the canvas when the event log first holds an event matching `when`, `after` frames
// later: the page's frame loop is paused for the picture, so it shows that very frame.
async function pictureAt(page, eventsFile, when, after, file) {
  await page.waitForFunction(([f, test, after]) => {
    const match = new Function('e', 'return ' + test);
    let text = '';
    try { text = Module.FS.readFile(f, { encoding: 'utf8' }); } catch (e) { return false; }
    const hit = text.split('\n').filter(Boolean).map((l) => JSON.parse(l)).find(match);
    if (!hit) return false;
    if (Module.baylineStats.frames < hit.frame + after) return false;
    Module.pauseMainLoop();
    return true;
  }, [eventsFile, when, after], { polling: 'raf', timeout: 240000 });
  const png = await page.screenshot({ path: file });
  await page.evaluate(() => Module.resumeMainLoop());
  return png;
}

async function waitExit(page, timeout) {
  await page.waitForFunction(() => Module.baylineExitStatus !== undefined, null, { timeout });
  return page.evaluate(() => Module.baylineExitStatus);
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const server = await serve();
  const port = server.address().port;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
           '--autoplay-policy=user-gesture-required'],
  });
  const phone = { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
  const errors = [];
  const watch = (page) => {
    page.on('pageerror', (e) => errors.push(e.message));
    // A sound effect the page could not decode (Ogg Vorbis, through libvorbisfile) counts too.
    page.on('console', (m) => {
      if (/Aborted|RuntimeError|exception|can't load asset|not AudioClip/i.test(m.text())) errors.push(m.text());
    });
  };
  try {
    // 1. Ten levels by autoplay, pictured on the way.
    if (!only || only === 'autoplay') {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    watch(page);
    const started = Date.now();
    await open(page, port, 'headless&autoplay=10&seed=1&events=/tmp/events.jsonl');
    const shots = [
      ['web-level1.png', "e.event === 'level_start' && e.level === 'Level_001'", 2],
      ['web-line.png', "e.event === 'line_finished' && e.level === 'Level_001'", 0],
      ['web-level-clear.png', "e.event === 'level_clear' && e.level === 'Level_001'", 40],
      ['web-reward.png', "e.event === 'reward_draw'", 60],
    ];
    const pictures = {};
    for (const [name, when, after] of shots) pictures[name] = await pictureAt(page, '/tmp/events.jsonl', when, after, path.join(outDir, name));
    const status = await waitExit(page, 600000);
    const seconds = (Date.now() - started) / 1000;
    check(status === 0, `autoplay run exits with status 0 (got ${status})`);
    const text = await readEvents(page, '/tmp/events.jsonl');
    fs.writeFileSync(path.join(outDir, 'web-autoplay-10-seed-1.jsonl'), text);
    const events = parse(text);
    check(events.filter((e) => e.event === 'level_clear').length === 10, 'the event log clears 10 levels');
    if (nativeEvents) {
      const native = fs.readFileSync(nativeEvents, 'utf8');
      check(native === text, `the event log equals the desktop's ${nativeEvents} byte for byte`);
    }
    let previous = null;
    for (const name of Object.keys(pictures)) {
      const s = await pictureStats(page, pictures[name]);
      check(s.width === 540 && s.height === 960 && s.colours > 200 && s.mean > 30,
        `${name}: a drawn scene (${s.width}x${s.height}, ${s.colours} colours, mean ${s.mean.toFixed(0)})`);
      if (previous) check(!pictures[name].equals(previous), `${name} differs from the picture before it`);
      previous = pictures[name];
    }
    const stats = await page.evaluate(() => Module.baylineStats);
    console.log(`frame time: ${(stats.pacedMs / stats.paced).toFixed(1)} ms from frame to frame over ${stats.paced} ` +
      `frames (${(1000 * stats.paced / stats.pacedMs).toFixed(1)} frames/s), ${(stats.workMs / stats.frames).toFixed(2)} ms ` +
      `of game work a frame; ${stats.frames} frames in ${seconds.toFixed(0)} s with the page load and the pictures`);

    // 2. The progress is kept across a reload.
    await open(page, port, 'headless&autoplay=1&seed=2&events=/tmp/again.jsonl');
    check(await waitExit(page, 240000) === 0, 'the reloaded page exits with status 0');
    const again = parse(await readEvents(page, '/tmp/again.jsonl'));
    const first = again.find((e) => e.event === 'level_prepare');
    check(first && first.index === 10, `after a reload the game goes on at level 11 (got ${first && first.level})`);
    await context.close();
    }

    // 3. Two fingers on the touch screen draw level 3's lines at once.
    if (!only || only === 'touch') {
    const touch = await browser.newContext(phone);
    const tpage = await touch.newPage();
    watch(tpage);
    await open(tpage, port, 'headless&autoplay=2&seed=3');
    check(await waitExit(tpage, 240000) === 0, 'two levels played before the touch test');
    await open(tpage, port, 'seed=3&events=/tmp/touch.jsonl');
    await tpage.waitForFunction(() => {
      let text = '';
      try { text = Module.FS.readFile('/tmp/touch.jsonl', { encoding: 'utf8' }); } catch (e) { return false; }
      return text.includes('"event":"level_start","index":2');
    }, null, { timeout: 120000, polling: 100 });
    await tpage.waitForTimeout(1500);
    const scene = await tpage.screenshot({ path: path.join(outDir, 'web-touch-before.png') });
    const red = await findColour(tpage, scene, 'r > 180 && g < 70 && b < 80');
    const blue = await findColour(tpage, scene, 'b > 170 && r < 80 && g < 90');
    check(red[0] && red[1] && blue[0] && blue[1], 'level 3 shows a red and a blue car and their spots');
    const cdp = await touch.newCDPSession(tpage);
    const at = (p0, p1, t) => ({ x: p0.x + (p1.x - p0.x) * t, y: p0.y + (p1.y - p0.y) * t });
    const points = (t) => [{ ...at(red[0], red[1], t), id: 1 }, { ...at(blue[0], blue[1], t), id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(0) });
    const steps = 40;
    for (let i = 1; i <= steps; i++) {
      await tpage.waitForTimeout(30);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points(i / steps) });
    }
    await tpage.waitForTimeout(100);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await tpage.waitForFunction(() => {
      let text = '';
      try { text = Module.FS.readFile('/tmp/touch.jsonl', { encoding: 'utf8' }); } catch (e) { return false; }
      return text.includes('"event":"level_clear","index":2');
    }, null, { timeout: 60000, polling: 100 }).catch(() => {});
    const drawn = parse(await readEvents(tpage, '/tmp/touch.jsonl'));
    const lines = drawn.filter((e) => e.event === 'line_finished' && e.level === 'Level_003');
    check(lines.length === 2 && lines[0].frame === lines[1].frame,
      `two fingers finish both lines of level 3 together (${lines.map((e) => e.color + '@' + e.frame).join(', ')})`);
    check(drawn.some((e) => e.event === 'level_clear' && e.level === 'Level_003'),
      'the touched level is cleared (' + drawn.filter((e) => e.level === 'Level_003').map((e) => e.event).join(' ') + ')');
    const audio = await tpage.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    check(audio === 'running', `sound runs after the first touch (audio context: ${audio})`);
    await touch.close();
    }
  } catch (e) {
    check(false, 'the browser test ran to its end: ' + e.message.split('\n')[0]);
  } finally {
    await browser.close();
    server.close();
  }
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.slice(0, 3).join(' | ') : ''}`);
  console.log(failures.length ? `web test: ${failures.length} failed` : 'web test: all passed');
  process.exit(failures.length ? 1 : 0);
}

main();
