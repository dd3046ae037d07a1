// vell --dap through a real debug adapter client (the one editors' adapters
// are tested with), and as a process fed bad input, cut off and signalled.
// VELL names the program; each test's macros live in a temporary folder.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const vell = process.env.VELL;
let dir;
let env;

before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vell_dap_'));
  fs.mkdirSync(path.join(dir, 'run'));
  env = {
    ...process.env,
    TESSARO_RUNTIME_DIR: path.join(dir, 'run'),
    TESSARO_USER_PROFILE: path.join(dir, 'user.ini'),
    TESSARO_SYSTEM_PROFILE: path.join(dir, 'system.ini'),
    TESSARO_DRIVE_C: dir,
  };
  delete env.DISPLAY;  // no window system is needed
  delete env.WAYLAND_DISPLAY;
  delete env.QT_QPA_PLATFORM;
});

after(() => fs.rmSync(dir, { recursive: true, force: true }));

function macro(name, lines) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// The adapter as an editor starts it: vell --dap, or the launcher of the
// VS Code extension's folder (which runs the program VELL names).
async function client(launcher) {
  const dc = launcher ? new DebugClient(launcher, '', 'vell', { env })
                      : new DebugClient(vell, '--dap', 'vell', { env });
  dc.defaultTimeout = 10000;
  await dc.start();
  return dc;
}

// Every output event, in order, as "category: text".
function outputs(dc) {
  const seen = [];
  dc.on('output', (e) => seen.push(`${e.body.category}: ${e.body.output.trimEnd()}`));
  return seen;
}

function waitOutput(dc, pattern) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no output matching ${pattern}`)), 10000);
    const look = (e) => {
      if (pattern.test(e.body.output)) {
        clearTimeout(timer);
        dc.removeListener('output', look);
        resolve(e);
      }
    };
    dc.on('output', look);
  });
}

// Does action, then expects the macro to stop for reason at line.
async function stopsAfter(dc, action, reason, line) {
  const stopped = dc.waitForEvent('stopped');
  await action();
  assert.equal((await stopped).body.reason, reason);
  assert.equal(await topLine(dc), line);
}

async function topLine(dc) {
  const st = await dc.stackTraceRequest({ threadId: 1 });
  return st.body.stackFrames[0].line;
}

async function variables(dc, reference) {
  const r = await dc.variablesRequest({ variablesReference: reference });
  return Object.fromEntries(r.body.variables.map((v) => [v.name, v]));
}

async function evaluate(dc, expression, context) {
  return (await dc.evaluateRequest({ expression, context, frameId: 1 })).body.result;
}

test('stops on entry, at breakpoints moved to clause lines, steps and shows variables', async () => {
  const program = macro('demo.cmd', [
    '/* demo */',                  // 1
    'x = 1',                       // 2
    "a.1 = 'one'",                 // 3
    "a.2 = 'two'",                 // 4
    'call sub 5',                  // 5
    "'echo from the shell'",       // 6
    "say 'x is' x",                // 7
    'exit 3',                      // 8
    '',                            // 9
    'sub: procedure expose x a.',  // 10
    '  arg n',                     // 11
    '  x = x + n',                 // 12
    '  return',                    // 13
  ]);
  const dc = await client();
  const seen = outputs(dc);
  try {
    const configured = dc.waitForEvent('initialized').then(async () => {
      const bp = await dc.setBreakpointsRequest({
        source: { path: program },
        breakpoints: [{ line: 9 }, { line: 12 }, { line: 40 }],
      });
      assert.deepEqual(bp.body.breakpoints.map((b) => [b.verified, b.line]),
        [[true, 10], [true, 12], [false, 40]]);
      await dc.configurationDoneRequest();
    });
    const init = await dc.initializeRequest({ adapterID: 'vell', linesStartAt1: true });
    assert.equal(init.body.supportsConfigurationDoneRequest, true);
    await stopsAfter(dc, async () => {
      await dc.launchRequest({ program, stopOnEntry: true });
      await configured;
    }, 'entry', 2);
    assert.deepEqual((await dc.threadsRequest()).body.threads.map((t) => t.id), [1]);
    await stopsAfter(dc, () => dc.nextRequest({ threadId: 1 }), 'step', 3);
    await stopsAfter(dc, () => dc.nextRequest({ threadId: 1 }), 'step', 4);
    // A stop comes after the first clause of its line has run.
    const scopes = await dc.scopesRequest({ frameId: 1 });
    const locals = await variables(dc, scopes.body.scopes[0].variablesReference);
    assert.equal(locals.X.value, '1');
    assert.equal(locals['A.'].value, '2 tails');
    const tails = await variables(dc, locals['A.'].variablesReference);
    assert.deepEqual(Object.keys(tails), ['1', '2']);
    assert.equal(tails['2'].value, 'two');
    assert.equal(tails['2'].evaluateName, 'A.2');

    assert.equal(await evaluate(dc, 'a.2', 'watch'), 'two');
    assert.equal(await evaluate(dc, 'x = 40 + 1', 'repl'), '');  // a clause run at the pause
    assert.equal(await evaluate(dc, 'x', 'hover'), '41');
    await assert.rejects(evaluate(dc, 'x +', 'repl'), /Error/);  // checked, not run
    assert.equal(await topLine(dc), 4);

    await stopsAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', 10);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.deepEqual(frames.map((f) => [f.name, f.line]), [['sub', 10], ['demo.cmd', 5]]);
    await stopsAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', 12);
    const inSub = await variables(dc, 1);
    assert.equal(inSub.N.value, '5');
    assert.equal(inSub.X.value, '46');

    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await exited).body.exitCode, 3);
    await terminated;
    assert.deepEqual(seen.filter((s) => /^std/.test(s)), ['stdout: from the shell', 'stdout: x is 46']);
  } finally {
    await dc.stop();
  }
});

// The VS Code extension's manifest: the debugger type for .cmd and .rexx files, started by its launcher.
function extensionLauncher() {
  const folder = path.join(__dirname, '..', '..', 'vscode');
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8'));
  const [debuggerType] = manifest.contributes.debuggers;
  assert.equal(debuggerType.type, 'vell');
  const rexx = manifest.contributes.languages.find((l) => debuggerType.languages.includes(l.id));
  for (const extension of ['.cmd', '.rexx']) assert.ok(rexx.extensions.includes(extension), extension);
  assert.deepEqual(debuggerType.configurationAttributes.launch.required, ['program']);
  const launcher = path.join(folder, debuggerType.program);
  fs.accessSync(launcher, fs.constants.X_OK);
  return launcher;
}

test('trace lines, say and the output of programs come in their order', async () => {
  const program = macro('order.cmd', [
    "say 'one'",
    "'echo two'",
    "'echo err 1>&2'",
    "say 'four'",
    "'printf five'",  // no line end: sent at the end as it stands
  ]);
  const dc = await client(extensionLauncher());
  const seen = outputs(dc);
  try {
    const terminated = dc.waitForEvent('terminated');
    await Promise.all([dc.configurationSequence(), dc.launch({ program, trace: true })]);
    await terminated;
    assert.deepEqual(seen.filter((s) => !/Interactive trace/.test(s) && !/^stderr/.test(s)), [
      "console:      1 *-* say 'one'", 'stdout: one',
      "console:      2 *-* 'echo two'", 'stdout: two',
      "console:      3 *-* 'echo err 1>&2'",
      "console:      4 *-* say 'four'", 'stdout: four',
      "console:      5 *-* 'printf five'", 'stdout: five',
    ]);
    assert.ok(seen.includes('stderr: err'));
  } finally {
    await dc.stop();
  }
});

test('pull and linein are answered from the console; pause stops a runaway loop', async () => {
  const program = macro('io.cmd', [
    "say 'name?'",
    'pull name',
    "say 'hello' name",
    'l = linein()',
    "say 'line:' l",
    'n = 0',
    'do forever; n = n + 1; end',
  ]);
  const dc = await client();
  try {
    const asked = waitOutput(dc, /pulls a line/);
    await Promise.all([dc.configurationSequence(), dc.launch({ program })]);
    await asked;
    const greeted = waitOutput(dc, /^hello /);
    const reads = waitOutput(dc, /LINEIN/);
    await evaluate(dc, 'world', 'repl');
    assert.equal((await greeted).body.output, 'hello WORLD\n');
    await reads;
    const echoed = waitOutput(dc, /^line: /);
    await evaluate(dc, 'some text', 'repl');
    assert.equal((await echoed).body.output, 'line: some text\n');

    await new Promise((r) => setTimeout(r, 50));
    const stopped = dc.waitForEvent('stopped');
    await dc.pauseRequest({ threadId: 1 });
    assert.equal((await stopped).body.reason, 'pause');
    assert.equal(await topLine(dc), 7);
    const n = Number(await evaluate(dc, 'n', 'hover'));
    assert.ok(n > 0, `n is ${n}`);
    await dc.continueRequest({ threadId: 1 });
    const again = dc.waitForEvent('stopped');
    await dc.pauseRequest({ threadId: 1 });
    await again;
    assert.ok(Number(await evaluate(dc, 'n', 'hover')) > n);

    const terminated = dc.waitForEvent('terminated');
    await dc.terminateRequest();
    await terminated;
  } finally {
    await dc.stop();
  }
});

test('a missing program, a syntax error and bad requests give error responses', async () => {
  const broken = macro('broken.cmd', ['say 1', 'do i = 1 to 3', '  say i']);
  const cases = [
    [{}, /names no macro/],
    [{ program: path.join(dir, 'absent.cmd') }, /Unable to find rexx macro/],
    [{ program: broken }, /Error 14 .*line 3: Incomplete DO\/SELECT\/IF/],
    [{ program: 5 }, /"program" must be a string/],
    [{ program: broken, args: [1] }, /"args" must be a list of strings/],
  ];
  for (const [args, message] of cases) {
    const dc = await client();
    try {
      await dc.initializeRequest({ adapterID: 'vell' });
      await assert.rejects(dc.launchRequest(args), message);
      await assert.rejects(dc.customRequest('frobnicate'), /not supported/);
    } finally {
      await dc.stop();
    }
  }
});

// The adapter as a process: raw bytes in, framed messages out.
function adapterProcess() {
  const child = cp.spawn(vell, ['--dap'], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  let data = Buffer.alloc(0);
  child.stdout.on('data', (d) => { data = Buffer.concat([data, d]); });
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const frame = (o) => {
    const body = Buffer.from(JSON.stringify(o));
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  };
  const messages = () => {
    const out = [];
    let rest = data;
    for (;;) {
      const end = rest.indexOf('\r\n\r\n');
      if (end < 0) break;
      const length = Number(/Content-Length: (\d+)/.exec(rest.subarray(0, end).toString())[1]);
      if (rest.length < end + 4 + length) break;
      out.push(JSON.parse(rest.subarray(end + 4, end + 4 + length).toString()));
      rest = rest.subarray(end + 4 + length);
    }
    return out;
  };
  const waitFor = async (predicate, what) => {
    for (let i = 0; i < 200; ++i) {
      const found = messages().find(predicate);
      if (found) return found;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`no ${what}`);
  };
  const within = (ms) => Promise.race([ended,
    new Promise((_, reject) => setTimeout(() => reject(new Error(`still running after ${ms} ms`)), ms))]);
  return { child, frame, messages, waitFor, within };
}

test('garbage is reported and the next request still answered', async () => {
  const a = adapterProcess();
  a.child.stdin.write('Content-Length: 5\r\n\r\nhello');
  a.child.stdin.write('Content-Length: nine\r\n\r\n');
  a.child.stdin.write('X: y\r\n\r\n');
  a.child.stdin.write(a.frame([1, 2]));
  a.child.stdin.write(a.frame({ seq: 1, type: 'request' }));
  a.child.stdin.write(a.frame({ seq: 2, type: 'request', command: 'launch', arguments: 'x' }));
  a.child.stdin.write('Content-Length: 3\r\n\r\n{"seq":3');  // short: the rest runs into the next
  a.child.stdin.write(a.frame({ seq: 4, type: 'request', command: 'initialize', arguments: {} }));
  const init = await a.waitFor((m) => m.type === 'response' && m.command === 'initialize', 'initialize response');
  assert.equal(init.success, true);
  const bad = a.messages().filter((m) => m.type === 'response' && !m.success).map((m) => m.request_seq);
  assert.deepEqual(bad, [1, 2]);
  const notes = a.messages().filter((m) => m.event === 'output').length;
  assert.ok(notes >= 5, `${notes} notes of dropped input`);
  a.child.stdin.end();
  assert.deepEqual(await a.within(5000), { code: 0, signal: null });
});

test('the client going away or a termination signal ends a running macro and the adapter', async () => {
  const program = macro('loop.cmd', ['n = 0', 'do forever; n = n + 1; end']);
  for (const how of ['close', 'SIGTERM']) {
    const a = adapterProcess();
    a.child.stdin.write(a.frame({ seq: 1, type: 'request', command: 'initialize', arguments: {} }));
    a.child.stdin.write(a.frame({ seq: 2, type: 'request', command: 'launch', arguments: { program } }));
    a.child.stdin.write(a.frame({ seq: 3, type: 'request', command: 'configurationDone' }));
    await a.waitFor((m) => m.command === 'configurationDone', 'configurationDone response');
    await new Promise((r) => setTimeout(r, 100));
    if (how === 'close') a.child.stdin.end(); else a.child.kill('SIGTERM');
    const end = await a.within(5000);
    assert.deepEqual(end, { code: how === 'close' ? 0 : 128 + 15, signal: null }, how);
    if (how === 'SIGTERM') assert.ok(a.messages().some((m) => m.event === 'terminated'));
  }
});
