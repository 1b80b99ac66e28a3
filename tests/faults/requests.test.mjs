// Requests that are refused, sent elsewhere, sent again, or meant for a service that has gone.
import assert from 'node:assert/strict';
import { State } from '../support/house.mjs';
import {
  assertWithin, browseFails, browseGives, playFails, trials, words,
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

for (const effect of [{ effect: 'status', status: 500 }, { effect: 'body', text: '?' }]) {
  entry(`S48 reports answered by ${effect.effect}: the music plays`, async (house) => {
    await house.fault({ kind: 'report', ...effect });
    assert.equal((await house.play(house.album)).status, 200);
    await house.waitForState(State.playing);
  }, { plays: true });

  entry(`S48 a rating answered by ${effect.effect}`, async (house) => {
    await house.fault({ kind: 'rating', ...effect });
    const answer = await house.command('like');
    assertWithin(answer.ms, 1000);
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

/** A token that is refused right after its renewal counts as the one before. */
async function calm(house) {
  const stragglersMs = 2000;
  const [last] = (await house.ledger('token')).slice(-1);
  await house.until(() => Date.now() > Date.parse(last.at) + stragglersMs + 200, 'a moment without renewals');
}

entry('S36 a refused token is renewed once, whoever waits', async (house) => {
  await calm(house);
  const since = await house.mark();
  await house.emu('POST', 'login/expire', {});
  const many = await Promise.all(Array.from({ length: 40 }, () => house.browse(house.albums)));
  for (const answer of many) assert.equal(answer.status, 200, words(answer));
  assert.equal((await house.ledger('token', since)).length, 1);
  const refused = (await house.ledger('browse', since)).filter(({ status }) => status === 401);
  assert.ok(refused.length <= 40, `${refused.length} were refused`);
});

entry('S36 a second refusal is delivered', async (house) => {
  await calm(house);
  await house.fault(browse({ effect: 'unauthorized' }));
  const since = await house.mark();
  await browseFails(house);
  assert.equal((await house.ledger('token', since)).length, 1);
});

entry('S37 403 is taken for a refused token', async (house) => {
  await calm(house);
  await house.fault(browse({ effect: 'unauthorized', status: 403, times: 1 }));
  const since = await house.mark();
  await browseGives(house, 3);
  assert.equal((await house.ledger('token', since)).length, 1);
});

entry('S38 the token ends while it plays: sound goes on, reports come once and in order', async (house) => {
  assert.equal((await house.play(house.album)).status, 200);
  await house.waitForState(State.playing);
  await calm(house);
  const since = await house.mark();
  await house.emu('POST', 'login/expire', {});
  await house.command('pause');
  await house.command('resume');
  await house.waitForState(State.playing);
  const good = async () => (await house.ledger('report', since)).filter(({ token }) => token === 'good');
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
