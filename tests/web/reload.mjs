// Reloads the page at random moments while the game answers questions; after each reload the
// store the page reads back from the browser's storage must open and hold whole progress, as the
// desktop crash test checks after each kill. TQ_RELOAD_SEED repeats the moments, TQ_RELOADS
// sets the count (default 30).
import { check, CTRL, dump, open, phone, play, ready, runCases, storeProgress } from "./lib.mjs";

const RELOADS = Number(process.env.TQ_RELOADS || 30);
const LEAD = 5;  // seconds from a load to the first answer, about
const SEED = process.env.TQ_RELOAD_SEED ? Number(process.env.TQ_RELOAD_SEED) : Math.floor(Math.random() * 2 ** 31);

// mulberry32: small, seedable, enough for picking moments.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Texts at once and short pauses: many saves in a few seconds.
const CONFIG = { Gameplay: { TEXT_SPEED: 0.01, AFTER_GUESS_DELAY: 0.3, HINT_APPER_DELAY: 0.1 } };

function answering(taps) {
  // Play shows once the menu has come in; a tap before that fails the script.
  const lines = ["wait-for MenuController", 'wait-for "PlayButton/Body" 10', "wait 1", "tap PlayButton/Body",
                 `wait-for "${CTRL}" 30`];
  for (let i = 0; i < taps; i++) lines.push(`tap Gameplay/Answers/Answer${i % 4}`, "wait 0.4");
  return lines.join("\n") + "\n";
}

async function reloads(b, site) {
  console.log(`reload safety: seed ${SEED} (TQ_RELOAD_SEED=${SEED} repeats the moments), ${RELOADS} reloads`);
  const rnd = random(SEED);
  site.json("/reload.json", CONFIG);
  const page = await phone(b);
  const address = site.url + "?config=reload.json";
  await open(page, address);
  // Once: the review prompt answered, so that it never covers Play; every text shown at once.
  await play(page, ["wait-for MenuController", "wait 1", "tap SettingsButton/Body", "wait 1",
                    "tap SettingsScreen/View/Card/FreezingRow/Switch", "wait 0.5", "key Escape", "wait 1",
                    "key R", "wait 1", "tap ReviewScreen/View/Card/ReviewButton", "wait 1"]);
  await page.waitForFunction(() => !window.titlequiz.storage.syncing, { timeout: 10000 });
  let prev = null;
  let horizon = 4;
  let answered = 0;
  let lostCommits = 0;
  const script = answering(5000);
  for (let n = 1; n <= RELOADS; n++) {
    await page.evaluate((t) => { window.titlequiz.script(t); }, script);
    // Never before the first answer can come (the splash, the menu's entrance, the first question).
    const delay = LEAD + rnd() * horizon;
    await new Promise((ok) => setTimeout(ok, delay * 1000));
    const before = await storeProgress(page);  // the last commit in memory, just before the reload
    await page.reload({ waitUntil: "load" });
    await ready(page);
    const now = await storeProgress(page);
    const where = `after reload ${n} (delay ${delay.toFixed(3)} s)`;
    check(!now.error, `${where}: ${now.error}`);
    check(now.values && now.values.IS_FREEZING === 1, `${where}: the settings were lost: ${JSON.stringify(now.values)}`);
    const p = now.progress;
    if (prev) {
      check(p, `${where}: the stored progress is gone`);
      check(p.tries >= prev.tries, `${where}: tries went down from ${prev.tries} to ${p.tries}`);
      const lost = prev.right_set.filter((t) => !p.right_set.includes(t));
      check(lost.length === 0, `${where}: titles guessed right were lost: ${lost}`);
    }
    // At most the last commit may be lost: one answer, or two when a second came while the
    // first was being written.
    const memTries = before.progress ? before.progress.tries : 0;
    const kept = p ? p.tries : 0;
    check(kept >= memTries - 2, `${where}: ${memTries} tries in memory, ${kept} kept`);
    if (kept < memTries) lostCommits++;
    const gained = kept - (prev ? prev.tries : 0);
    answered += gained;
    if (p) prev = p;
    console.log(`reload ${n}: after ${delay.toFixed(2)} s, ${memTries} tries in memory, ${kept} kept`);
    // Reloads that catch no answer teach little: move the moments later.
    if (gained === 0 && horizon < 10) horizon *= 1.2;
  }
  console.log(`reload safety: ${RELOADS} reloads, ${answered} answers kept, ${lostCommits} reloads lost the last commit`);
  check(answered > 0, "no answer was ever stored: the reloads prove nothing");
  await page.close();
}

await runCases([["reload-at-random", reloads]]);
