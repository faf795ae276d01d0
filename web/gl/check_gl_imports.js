// Fails, naming them, where a linked program calls GL functions that the
// GL 1.1 library does not define: those would come from Emscripten's
// JavaScript WebGL library with WebGL's meaning, not GL 1.1's. They show
// as imports of the .wasm file named gl*, or, where an optimised build has
// shortened the import names, in the .js file beside it, whose object of
// imports maps each short name to its JavaScript function, _gl*.
//
// Usage: node check_gl_imports.js PROGRAM.wasm
'use strict';
const fs = require('fs');

function readLeb(bytes, position) {
  let value = 0;
  let shift = 0;
  for (;;) {
    const byte = bytes[position.at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
    if ((byte & 0x80) === 0) return value;
  }
}

function readName(bytes, position) {
  const length = readLeb(bytes, position);
  const name = bytes.toString('utf8', position.at, position.at + length);
  position.at += length;
  return name;
}

function skipLimits(bytes, position) {
  const flags = bytes[position.at++];
  readLeb(bytes, position);
  if (flags & 1) readLeb(bytes, position);
}

// The field names of the module's imports.
function importNames(bytes) {
  if (bytes.readUInt32LE(0) !== 0x6d736100) throw new Error('not a WebAssembly module');
  const position = {at: 8};
  while (position.at < bytes.length) {
    const id = bytes[position.at++];
    const size = readLeb(bytes, position);
    if (id !== 2) {
      position.at += size;
      continue;
    }
    const names = [];
    for (let count = readLeb(bytes, position); count > 0; --count) {
      readName(bytes, position);
      names.push(readName(bytes, position));
      const kind = bytes[position.at++];
      if (kind === 0) readLeb(bytes, position);
      else if (kind === 1) { position.at++; skipLimits(bytes, position); }
      else if (kind === 2) skipLimits(bytes, position);
      else if (kind === 3) position.at += 2;
      else if (kind === 4) { position.at++; readLeb(bytes, position); }
    }
    return names;
  }
  return [];
}

function main() {
  const wasm = process.argv[2];
  if (!wasm) {
    console.error('usage: check_gl_imports.js PROGRAM.wasm');
    process.exit(2);
  }
  let bytes;
  try {
    bytes = fs.readFileSync(wasm);
  } catch (error) {
    console.error(`${wasm}: cannot be read: ${error.message}`);
    process.exit(1);
  }
  const names = importNames(bytes);
  const missing = new Set(names.filter((name) => /^gl[A-Z]/.test(name)));
  // Emscripten 3.1.6 calls the object asmLibraryArg, later ones wasmImports.
  const js = wasm.replace(/\.wasm$/, '.js');
  const source = fs.existsSync(js) ? fs.readFileSync(js, 'utf8') : '';
  const imports = source.match(/\b(?:asmLibraryArg|wasmImports)\s*=\s*\{([^}]*)\}/);
  if (imports) {
    for (const match of imports[1].matchAll(/:\s*_(gl[A-Z]\w*)\b/g)) missing.add(match[1]);
  } else if (!names.some((name) => name.length > 3)) {
    console.error(`${wasm}: its imports have short names and ${js} names no object of imports: ` +
                  'the GL calls cannot be checked');
    process.exit(1);
  }
  if (missing.size > 0) {
    console.error(`${wasm}: calls GL functions the GL 1.1 library lacks: ` +
                  [...missing].sort().join(', '));
    process.exit(1);
  }
}

main();
