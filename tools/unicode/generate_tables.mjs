#!/usr/bin/env node
// Writes the code point tables of host/unicode.cpp, and the version drift tables of its
// differential test, from the Unicode data packages pinned in this folder's package-lock.json.
//
//   node tools/unicode/generate_tables.mjs [--modules DIR] [--out-root DIR]
//
// --modules: the node_modules folder that `npm ci` made (default: the one next to this script).
// --out-root: where host/ and tests/host/ are written (default: the repository).

import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// The version the library follows: the one of the host compiler it is built for.
const LIBRARY_UNICODE = '15.1.0';
// Versions of newer host compilers; the differential test skips what changed in them.
const NEWER_UNICODE = ['16.0.0', '17.0.0'];

const PLANES = 17;
const CODE_POINTS = PLANES * 0x10000;

const scriptDir = dirname(fileURLToPath(import.meta.url));

function fail(message) {
  console.error(`generate_tables: ${message}`);
  process.exit(1);
}

function parseArgs(argv) {
  const args = {
    modules: join(scriptDir, 'node_modules'),
    outRoot: resolve(scriptDir, '..', '..'),
  };
  for (let i = 0; i < argv.length; i += 2) {
    const value = argv[i + 1];
    if (value === undefined) fail(`missing value after ${argv[i]}`);
    if (argv[i] === '--modules') args.modules = resolve(value);
    else if (argv[i] === '--out-root') args.outRoot = resolve(value);
    else fail(`unknown argument ${argv[i]}`);
  }
  return args;
}

const packageName = (unicodeVersion) => `@unicode/unicode-${unicodeVersion}`;

// One version's data package, checked against the lock file's pin so that the output is
// reproducible.
function openPackage(modules, unicodeVersion) {
  const name = packageName(unicodeVersion);
  const lock = JSON.parse(readFileSync(join(scriptDir, 'package-lock.json'), 'utf8'));
  const pinned = lock.packages[`node_modules/${name}`]?.version;
  if (pinned === undefined) fail(`package-lock.json pins no ${name}`);
  const dir = join(modules, ...name.split('/'));
  let installed;
  try {
    installed = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
  } catch {
    fail(`no ${name} in ${modules}; run \`npm ci\` in tools/unicode`);
  }
  if (installed.name !== name || installed.version !== pinned) {
    fail(`${dir} holds ${installed.name} ${installed.version}, the lock pins ${pinned}`);
  }
  return { dir, name, version: pinned, unicodeVersion };
}

// A property's code points as a bitmap, from the package's [begin, end) ranges.
async function loadProperty(pkg, property) {
  const url = pathToFileURL(join(pkg.dir, property, 'ranges.mjs')).href;
  const ranges = (await import(url)).default;
  const bits = new Uint8Array(CODE_POINTS);
  for (const { begin, end } of ranges) bits.fill(1, begin, end);
  return bits;
}

async function generalCategories(pkg, names) {
  const bits = new Uint8Array(CODE_POINTS);
  for (const name of names) {
    const part = await loadProperty(pkg, `General_Category/${name}`);
    for (let c = 0; c < CODE_POINTS; c++) bits[c] |= part[c];
  }
  return bits;
}

// The two properties that escaping reads.
async function escapeProperties(pkg) {
  // Rust's char printing escapes controls, formats, surrogates, private use, unassigned code
  // points, and every separator except the plain space.
  const notPrintable = await generalCategories(pkg, [
    'Control', 'Format', 'Surrogate', 'Private_Use', 'Unassigned',
    'Space_Separator', 'Line_Separator', 'Paragraph_Separator',
  ]);
  notPrintable[0x20] = 0;
  const graphemeExtend = await loadProperty(pkg, 'Binary_Property/Grapheme_Extend');

  for (let c = 0; c < 0x80; c++) {
    const expected = c < 0x20 || c === 0x7f;
    if (Boolean(notPrintable[c]) !== expected) fail(`${pkg.name}: odd printable status of ${c}`);
  }
  if (graphemeExtend.subarray(0, 0x300).some((b) => b)) {
    fail(`${pkg.name}: Grapheme_Extend below U+0300`);
  }
  return { notPrintable, graphemeExtend };
}

// Inclusive ranges of set bits, cut at plane boundaries so that each range fits in 16 bits.
function planeRanges(bits) {
  const planes = [];
  for (let plane = 0; plane < PLANES; plane++) {
    const ranges = [];
    const base = plane * 0x10000;
    for (let low = 0; low < 0x10000; low++) {
      if (!bits[base + low]) continue;
      const first = low;
      while (low + 1 < 0x10000 && bits[base + low + 1]) low++;
      ranges.push([first, low]);
    }
    planes.push(ranges);
  }
  return planes;
}

const hex4 = (n) => '0x' + n.toString(16).padStart(4, '0');

function emitSet(name, comment, bits) {
  const planes = planeRanges(bits);
  const starts = [0];
  for (const ranges of planes) starts.push(starts[starts.length - 1] + ranges.length);
  const all = planes.flat();
  if (all.length > 0xffff) fail(`${name} has too many ranges for 16-bit plane offsets`);

  const lines = [`// ${comment}`, `constexpr CodePointRange16 ${name}Ranges[] = {`];
  for (let i = 0; i < all.length; i += 5) {
    const row = all.slice(i, i + 5).map(([a, b]) => `{${hex4(a)}, ${hex4(b)}}`);
    lines.push('    ' + row.join(', ') + ',');
  }
  lines.push('};');
  lines.push(`constexpr CodePointSet ${name}{`);
  lines.push(`    ${name}Ranges,`);
  lines.push(`    {${starts.join(', ')}},`);
  lines.push('};');
  return lines.join('\n');
}

function emitFile(packages, namespace, parts) {
  const sources = packages.map((p) => `${p.name} ${p.version}`).join(', ');
  return [
    `// Generated by tools/unicode/generate_tables.mjs from ${sources}.`,
    '// Do not edit; scripts/check-unicode-tables.sh checks it.',
    '// clang-format off',
    '#include "host/unicode.h"',
    '',
    `namespace ${namespace} {`,
    '',
    ...parts.map((part) => part + '\n'),
    `}  // namespace ${namespace}`,
    '// clang-format on',
    '',
  ].join('\n');
}

function write(outRoot, relative, text) {
  const path = join(outRoot, relative);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

async function main() {
  const { modules, outRoot } = parseArgs(process.argv.slice(2));
  const library = openPackage(modules, LIBRARY_UNICODE);
  const newer = NEWER_UNICODE.map((v) => openPackage(modules, v));

  const own = await escapeProperties(library);
  write(outRoot, 'host/unicode_tables.inc', emitFile([library], 'quarvex::host::unicode_data', [
    `constexpr char kUnicodeVersion[] = "${LIBRARY_UNICODE}";`,
    emitSet('kNotPrintable', 'Cc, Cf, Cs, Co, Cn, Zs (but U+0020), Zl, Zp.', own.notPrintable),
    emitSet('kGraphemeExtend', 'Grapheme_Extend from the derived core properties.',
            own.graphemeExtend),
  ]));

  // For each newer version: the code points whose escaping differs from the library's.
  const drift = [];
  for (const pkg of newer) {
    const theirs = await escapeProperties(pkg);
    const differs = new Uint8Array(CODE_POINTS);
    for (let c = 0; c < CODE_POINTS; c++) {
      differs[c] = own.notPrintable[c] !== theirs.notPrintable[c] ||
                   own.graphemeExtend[c] !== theirs.graphemeExtend[c];
    }
    drift.push({ pkg, differs });
  }
  // Compilers of still other versions: leave out what newer versions tend to change, the
  // unassigned code points (new characters) and the marks (Grapheme_Extend re-derived).
  const unassignedOrMark = await generalCategories(library, ['Unassigned', 'Mark']);

  const setName = (v) => `kDiffersIn${v.split('.').slice(0, 2).join('_')}`;
  write(outRoot, 'tests/host/unicode_version_drift.inc',
        emitFile([library, ...newer], 'quarvex::host::unicode_drift', [
          ...drift.map(({ pkg, differs }) =>
            emitSet(setName(pkg.unicodeVersion),
                    `Printable or Grapheme_Extend in Unicode ${pkg.unicodeVersion} but not in ` +
                        `${LIBRARY_UNICODE}, or the other way round.`,
                    differs)),
          emitSet('kUnassignedOrMark', `General categories Cn, Mn, Mc and Me in ${LIBRARY_UNICODE}.`,
                  unassignedOrMark),
          [
            'struct KnownVersion {',
            '  const char* unicode_version;',
            '  const CodePointSet* differs;',
            '};',
            'constexpr KnownVersion kKnownVersions[] = {',
            `    {"${LIBRARY_UNICODE}", nullptr},`,
            ...drift.map(({ pkg }) => `    {"${pkg.unicodeVersion}", &${setName(pkg.unicodeVersion)}},`),
            '};',
          ].join('\n'),
        ]));
}

await main();
