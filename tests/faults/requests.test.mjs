// Requests that are refused, sent elsewhere, sent again, or meant for a service that has gone.
import assert from 'node:assert/strict';
import { State } from '../support/house.mjs';
import {
  assertWithin, browseFails, browseGives, cannotBrowse, noStragglers, playFails, trials, words,
} from './support/trial.mjs';

const entry = trials({ emulator: ['--hostile-ports'] });
const browse = (effect) => ({ kind: 'browse', ...effect });
const domain = 'music.localhost';

// Reports

entry('S30 a start that is refused', async (house) => {
  await house.fault({ kind: 'report', effect: 'conflict', brief: 'Elsewhere', label: 'Close', action: 'close' });
  await playFails(house, 'Reporting failed: Elsewhere');
}, { plays: true });

entry('S30 a start that may be overtaken', async (house) => {
  await house.fault({
    kind: 'report', effect: 'conflict', brief: 'Elsewhere', label: 'Here', action: 'post', resume: true,
    uri: '/selections/here', times: 1,
  });
  const since = await house.mark();
  assert.equal((await house.play(house.album)).status, 200);
  await house.waitForState(State.playing);
  await house.until(async () => (await house.ledger('selection', since)).length === 1, 'the choice');
}, { plays: true });

entry('S30 a track that begins by itself and is refused ends playback, whatever the service offers', async (house) => {
  const [, { id }] = (await house.emu('GET', 'catalogue')).tracks
    .filter(({ album }) => album === house.album.title).sort((one, other) => one.place - other.place);
  await house.fault({
    kind: 'report', path: `/events/${id}`, effect: 'conflict', brief: 'Elsewhere', label: 'Here', action: 'post',
    resume: true, uri: '/selections/here',
  });
  const since = await house.mark();
  assert.equal((await house.play(house.album)).status, 200);
  const { duration } = await house.waitForState(State.playing);
  await house.command('seek', { position: duration - 3000 });
  await house.waitForState(State.idle);
  const starts = (await house.reports(since)).filter((report) => report.startsWith('START'));
  assert.deepEqual(starts, ['START CONTAINER_SELECTED', 'START SEEK', 'START AUTO_NEXT']);
  assert.deepEqual(await house.ledger('selection', since), []);
}, { plays: true });

for (const [title, effect, warnings] of [
  ['500', { effect: 'status', status: 500 }, ['User report play failed with http code: 500 status: OK']],
  ['nonsense', { effect: 'body', text: '?' }, []],
]) {
  entry(`S48 reports answered by ${title}: the music plays`, async (house) => {
    await house.fault({ kind: 'report', ...effect });
    const start = house.log().length;
    assert.equal((await house.play(house.album)).status, 200);
    const playing = await house.waitForState(State.playing);
    await house.until(async () => (await house.now()).position > playing.position + 500, 'the sound');
    assert.equal((await house.now()).title, playing.title);
    // Those of gaps are left out: a busy machine makes some.
    const told = [...house.log().slice(start).matchAll(/ WARN .*(User report (?!underrun).*)/g)].map(([, text]) => text);
    assert.deepEqual(told, warnings);
  }, { plays: true });
}

const ratings = {
  'S48 a rating answered by 500: what the service said is shown':
    [{ effect: 'status', status: 500 }, ['Server response with code: 500, status: OK']],
  'S48 a rating answered by nonsense: nothing is said': [{ effect: 'body', text: '?' }, []],
};
for (const [title, [effect, words]] of Object.entries(ratings)) {
  entry(title, async (house) => {
    await house.fault({ kind: 'rating', ...effect });
    const known = new Set((await house.messages()).map(({ id }) => id));
    const since = await house.mark();
    const answer = await house.command('like');
    assert.equal(answer.status, 200);
    assertWithin(answer.ms, 1000);
    assert.equal((await house.ledger('rating', since)).length, 1);
    const told = async () => (await house.messages()).filter(({ id }) => !known.has(id)).map((told) => told.title);
    await house.until(async () => (await told()).length === words.length, 'the words');
    assert.deepEqual(await told(), words);
  });
}

// Redirects

entry('S31 a circle of redirects ends after six requests', async (house) => {
  await house.fault(browse({ effect: 'redirect' }));
  const since = await house.mark();
  const start = house.log().length;
  await browseFails(house);
  assert.equal((await house.ledger('browse', since)).length, 6);
  assert.match(house.log().slice(start), /Too many redirects, stopping loop: /);
});

entry('S32 the service moves within its domain, once', async (house) => {
  await house.fault(browse({ effect: 'redirect', toHost: `eu.${domain}`, times: 1 }));
  await browseGives(house, 3);
  const since = await house.mark();
  await browseGives(house, 3);
  const [next] = await house.ledger('browse', since);
  assert.equal(next.host, `eu.${domain}`);
  assert.equal(next.bearerSent, true);
});

entry('S32 a foreign host is followed without the token', async (house) => {
  await house.fault(browse({ effect: 'redirect', toHost: 'foreign.example.localhost', times: 1 }));
  const since = await house.mark();
  await house.browse(house.albums);
  const hops = await house.ledger('browse', since);
  const foreign = hops.filter(({ host }) => host === 'foreign.example.localhost');
  assert.ok(foreign.length > 0, 'it was followed');
  for (const hop of foreign) assert.equal(hop.bearerSent, false);
  await house.lift();
  const later = await house.mark();
  await browseGives(house, 3);
  assert.ok((await house.ledger('browse', later))[0].host.endsWith(domain), 'the base stays');
});

const targets = {
  'no location': { noLocation: true },
  'an empty location': { location: '' },
  'a port out of range': { location: '//x:99999/' },
  'no host': { location: 'https://' },
  'a user': { location: 'https://user:word@music.localhost:1/' },
  'a script': { location: 'javascript:alert(1)' },
  '64 KiB': { locationBytes: 65536 },
  'letters that are not ASCII': { location: 'https://m\u00fcsic.invalid/\u00e4' },
  'a port of this machine': { location: 'http://127.0.0.1:1/' },
};
for (const [title, target] of Object.entries(targets)) {
  entry(`S33 S34 a redirect to ${title}`, async (house) => {
    await house.fault(browse({ effect: 'redirect', ...target }));
    const since = await house.mark();
    await browseFails(house);
    assert.ok((await house.ledger('browse', since)).length <= 6);
  });
}

entry('S33 a relative redirect is one to the same host', async (house) => {
  await house.fault(browse({ effect: 'redirect', location: '/albums/?again=1', times: 1 }));
  await browseGives(house, 3);
});

for (const status of [307, 308]) {
  entry(`S35 a report that is sent on by ${status} keeps its body`, async (house) => {
    await house.fault({ kind: 'report', effect: 'redirect', status, times: 1 });
    const since = await house.mark();
    assert.equal((await house.play(house.album)).status, 200);
    await house.waitForState(State.playing);
    const starts = (await house.reports(since)).filter((report) => report.startsWith('START'));
    assert.deepEqual(starts, ['START CONTAINER_SELECTED', 'START CONTAINER_SELECTED']);
  }, { plays: true });
}

for (const status of [300, 303]) {
  entry(`S35 a page answered by ${status} is an error`, async (house) => {
    await house.fault(browse({ effect: 'redirect', status, times: 1 }));
    await browseFails(house);
  });
}

entry('S35 a page answered by 304 is the one that was kept', async (house) => {
  await browseGives(house, 3);
  await house.fault(browse({ effect: 'status', status: 304, body: '', times: 1 }));
  await browseGives(house, 3);
});

// Tokens

/** So many pages at once, with a token that has expired. Tells the answers, and since when. */
async function storm(house, inFlight) {
  await noStragglers(house);
  const since = await house.mark();
  await house.emu('POST', 'login/expire', {});
  const started = performance.now();
  const many = await Promise.all(Array.from({ length: inFlight }, () => house.browse(house.albums)));
  // A machine that cannot answer them within the time of a request is asked for fewer.
  const tooMany = performance.now() - started > 25000 && inFlight > 125 && !process.env.TAVU_STRICT;
  return tooMany ? storm(house, Math.floor(inFlight / 2)) : { inFlight, many, since };
}

entry('S36 a refused token is renewed once, whoever waits, and each request is sent once more', async (house) => {
  const { inFlight, many, since } = await storm(house, 1000);
  for (const answer of many) assert.equal(answer.status, 200, words(answer));
  assert.equal((await house.ledger('token', since)).length, 1);
  const sent = await house.ledger('browse', since);
  const refused = sent.filter(({ status }) => status === 401).length;
  assert.ok(refused >= 1, 'the token was refused');
  assert.ok(refused <= inFlight, `${refused} were refused`);
  assert.equal(sent.length - refused, inFlight);
}, { warm: true });

entry('S36 a refusal that comes long after the token was renewed renews nothing', async (house) => {
  const lateMs = 3000;
  await noStragglers(house);
  const since = await house.mark();
  await house.fault(browse({ effect: 'unauthorized', delay: lateMs, times: 1 }));
  const late = house.browse(house.albums);
  await house.until(async () => (await house.ledger('browse', since)).length === 1, 'the request');
  await house.emu('POST', 'login/expire', {});
  assert.equal((await house.browse('')).status, 200);
  const renewals = async () => (await house.ledger('token', since)).length;
  assert.equal(await renewals(), 1, 'somebody else had it renewed');
  const answer = await late;
  assert.equal(answer.status, 200, words(answer));
  assert.equal(await renewals(), 1);
});

entry('S36 a second refusal is delivered', async (house) => {
  await noStragglers(house);
  await house.fault(browse({ effect: 'unauthorized' }));
  const since = await house.mark();
  await browseFails(house);
  assert.equal((await house.ledger('token', since)).length, 1);
});

entry('S37 403 is taken for a refused token', async (house) => {
  await noStragglers(house);
  await house.fault(browse({ effect: 'unauthorized', status: 403, times: 1 }));
  const since = await house.mark();
  await browseGives(house, 3);
  assert.equal((await house.ledger('token', since)).length, 1);
});

entry('S38 the token ends while it plays: sound goes on, reports come once and in order', async (house) => {
  assert.equal((await house.play(house.album)).status, 200);
  await house.waitForState(State.playing);
  await noStragglers(house);
  const since = await house.mark();
  const good = async () => (await house.playReports(since)).filter(({ token }) => token === 'good');
  await house.emu('POST', 'login/expire', {});
  await house.command('pause');
  // The next one leaves behind it: two that are refused at once come again in any order.
  await house.until(async () => (await good()).length === 1, 'the report of the pause');
  assert.equal((await house.ledger('token', since)).length, 1, 'the token was renewed for it');
  await house.command('resume');
  await house.waitForState(State.playing);
  await house.until(async () => (await good()).length === 2, 'the reports');
  assert.deepEqual((await good()).map(({ report }) => `${report.event} ${report.reason}`),
    ['STOP PAUSE', 'START UNPAUSE']);
}, { plays: true });

// A service in trouble

for (const status of [500, 502, 503, 429]) {
  entry(`S39 ${status} reaches the caller`, async (house) => {
    await house.fault(browse({ effect: 'status', status }));
    const since = await house.mark();
    await browseFails(house);
    assert.equal((await house.ledger('browse', since)).length, 1);
  });
}

for (const status of [503, 429]) {
  entry(`S39 ${status} that ends soon is waited for`, async (house) => {
    await house.fault(browse({ effect: 'status', status, retryAfter: '1', times: 1 }));
    await browseGives(house, 3, 3000);
  });

  entry(`S39 ${status} for long is not, nor asked again for ever`, async (house) => {
    await house.fault(browse({ effect: 'status', status, retryAfter: '600' }));
    await browseFails(house);
    await house.lift();
    await house.fault(browse({ effect: 'status', status, retryAfter: '0' }));
    const since = await house.mark();
    await browseFails(house, undefined, 5000);
    assert.ok((await house.ledger('browse', since)).length <= 5);
  });
}

entry('S39 a report is never sent twice', async (house) => {
  await house.fault({ kind: 'report', effect: 'status', status: 503, retryAfter: '0' });
  const since = await house.mark();
  await house.play(house.album);
  await house.waitForState(State.playing);
  const starts = (await house.reports(since)).filter((report) => report.startsWith('START'));
  assert.equal(starts.length, 1);
}, { plays: true });

/** By way of a foreign host, so that the service is not taken to have moved there. */
const sentTo = (target) => [
  browse({ effect: 'redirect', toHost: 'foreign.example.localhost', host: `*${domain}`, times: 1 }),
  browse({ effect: 'redirect', ...target, host: 'foreign.example.localhost', times: 1 }),
];

const hosts = {
  'S40 a certificate that has expired': 'expired',
  'S41 an authority that nobody knows': 'unknown-ca',
  'S42 a certificate of somebody else': 'wrong-host',
  'S43 TLS 1.1': 'old-tls',
  'S44 HTTP where TLS is expected': 'plain',
  'S45 a port where nobody listens': 'refused',
};
for (const [title, name] of Object.entries(hosts)) {
  entry(title, async (house) => {
    const start = house.log().length;
    await house.fault(...sentTo({ toHost: `${name}.${domain}` }));
    await browseFails(house);
    const told = house.log().slice(start);
    assert.match(told, /[Cc]ertificate|TLS|SSL|connect|Connect/, 'the log names the cause');
  });
}

for (const name of ['stall', 'black-hole']) {
  entry(`S44 S45 ${name}: given up after five seconds`, async (house) => {
    await house.fault(...sentTo({ toHost: `${name}.${domain}` }));
    await browseFails(house, undefined, 6000);
  });
}

entry('S45 a name that is not found', async (house) => {
  await house.fault(...sentTo({ location: 'https://nowhere.invalid/' }));
  await browseFails(house, undefined, 6000);
});

entry('S46 no network: who waits for a token is told so at once, who is being served is served', async (house) => {
  const { rows: root } = (await house.browse()).json;
  const [slow, ...others] = root.filter(({ type, path }) => type === 1 && path);
  const address = ({ path }) => new URLSearchParams(path.split('?')[1]).get('url');
  await noStragglers(house);
  await house.fault({ path: new URL(address(slow)).pathname, effect: 'trickle', bytesPerSecond: 400, times: 1 },
    { kind: 'token', effect: 'trickle', bytesPerSecond: 40, times: 1 });
  const since = await house.mark();
  const served = house.browse(slow.path);
  await house.until(async () => (await house.ledger('browse', since)).length === 1, 'the one that is served');
  await house.emu('POST', 'login/expire', {});
  const waiting = others.slice(0, 3).map((row) => house.browse(row.path));
  await house.until(async () => (await house.ledger('token', since)).length === 1, 'the renewal');
  house.setNetwork(false);
  for (const answer of await Promise.all(waiting)) assert.ok(words(answer).includes(cannotBrowse), words(answer));
  assert.equal((await house.ledger('token', since))[0].status, 200);
  assert.equal((await served).status, 200);
  house.setNetwork(true);
  await house.until(async () => (await house.browse(house.albums)).status === 200, 'the service');
});

entry('S47 the service is killed and comes back', async (house) => {
  await house.fault(browse({ effect: 'hang' }));
  const asked = house.browse(house.albums);
  await house.until(async () => (await house.ledger('browse')).some(({ effect }) => effect === 'hang'), 'the request');
  await house.emulator.kill();
  const answer = await asked;
  assert.notEqual(answer.status, 200);
  await house.startEmulator();
  await browseGives(house, 3);
});
