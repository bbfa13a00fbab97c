// The numbers that cross between the program and its page have one name
// each, the same on both sides: the enums of platform/browser/page_codes.h
// and the modifier bits of platform/browser/keys.h against the frozen
// tables of web/page.js.
//   node --test tests/web/wire_codes_test.js
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const {test} = require('node:test');

const ROOT = path.resolve(__dirname, '../..');
const read = (name) => fs.readFileSync(path.join(ROOT, name), 'utf8');

// {name: value} of `k...: 1` or `k... = 1` entries.
function entries(body, separator) {
  const found = {};
  for (const m of body.matchAll(new RegExp(`\\b(k\\w+)\\s*${separator}\\s*(\\d+)`, 'g'))) {
    assert.ok(!(m[1] in found), `${m[1]} twice`);
    found[m[1]] = Number(m[2]);
  }
  return found;
}

// The program's side: each `enum class Name : std::int32_t {...}`, and the
// modifier bits as the table DomModifier.
function programTables() {
  const tables = {};
  for (const m of read('platform/browser/page_codes.h')
                      .matchAll(/enum class (\w+) : std::int32_t \{([^}]*)\}/g)) {
    tables[m[1]] = entries(m[2], '=');
  }
  const bits = {};
  for (const m of read('platform/browser/keys.h')
                      .matchAll(/constexpr std::uint32_t (kDom\w+) = (\d+);/g)) {
    bits[m[1]] = Number(m[2]);
  }
  tables.DomModifier = bits;
  return tables;
}

// The page's side: each `const Name = Object.freeze({...})`.
function pageTables() {
  const tables = {};
  for (const m of read('web/page.js')
                      .matchAll(/const (\w+) = Object\.freeze\(\{([^}]*)\}\)/g)) {
    tables[m[1]] = entries(m[2], ':');
  }
  return tables;
}

test('the page names every wire code as the program does', () => {
  const program = programTables();
  const page = pageTables();
  assert.deepEqual(Object.keys(program).sort(),
                   ['DomModifier', 'PageDraw', 'PageStore', 'PageWait']);
  assert.deepEqual(page, program);
  // Within a list no two names share a number; the modifiers are bits.
  for (const [name, table] of Object.entries(program)) {
    const values = Object.values(table);
    assert.equal(new Set(values).size, values.length, `${name} repeats a number`);
  }
  for (const bit of Object.values(program.DomModifier)) {
    assert.equal(bit & (bit - 1), 0, `${bit} is not one bit`);
  }
});

test('the page uses no bare wire number where a name is meant', () => {
  const script = read('web/page.js');
  // Every draw kind is compared by its name, and every storage answer is
  // given by its name.
  assert.doesNotMatch(script, /kind === \d/);
  assert.doesNotMatch(script, /return [0-2];/);
  assert.doesNotMatch(script, /modifiers \|= \d/);
});
