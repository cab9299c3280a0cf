// Writes not_implemented.h for the stand-in WebView2 loader: for each named
// interface of the SDK's WebView2.h, a class NotImplemented<Interface> that
// derives from it and answers every method of it and of the interfaces it
// extends with notImplemented("<Interface>", "<method>") (strictness.h). The
// stand-in's classes derive from these and override what they carry out, so
// a call that the stand-in does not carry out is refused and reported, and a
// new SDK's methods need no hand-written list.
//   node not-implemented.mjs <WebView2.h> <output header> <interface>...
import { readFileSync, writeFileSync } from 'node:fs'

const [header, output, ...interfaces] = process.argv.slice(2)
if (!header || !output || interfaces.length === 0) {
  console.error('usage: node not-implemented.mjs <WebView2.h> <output header> <interface>...')
  process.exit(2)
}
const sdk = readFileSync(header, 'utf8')

/**
 * The interface's base and its own methods, as MIDL writes them in the C++ part of the header.
 * @returns {{base: string, methods: {name: string, parameters: string}[]}}
 */
function declaration(name) {
  const start = sdk.search(new RegExp(`^    ${name} : public (\\w+)\\s*\\{\\s*public:`, 'm'))
  if (start < 0) throw new Error(`${header} declares no interface ${name}`)
  const body = sdk.slice(start, sdk.indexOf('\n    };', start))
  const base = body.match(/: public (\w+)/)[1]
  const methods = [...body.matchAll(/HRESULT STDMETHODCALLTYPE (\w+)\(([^)]*)\) = 0;/g)].map(([, method, list]) => ({
    name: method,
    parameters: parameterTypes(list),
  }))
  return { base, methods }
}

/** The parameter list without comments and names: "BOOL *value, UINT32 index" becomes "BOOL *, UINT32". */
function parameterTypes(list) {
  const plain = list.replace(/\/\*.*?\*\//g, '').replace(/\s+/g, ' ').trim()
  if (plain === '' || plain === 'void') return ''
  return plain.split(',').map((parameter) => parameter.trim().replace(/\s*\b\w+$/, '')).join(', ')
}

const classes = interfaces.map((name) => {
  const lines = []
  for (let current = name; current !== 'IUnknown';) {
    const { base, methods } = declaration(current)
    lines.unshift(...methods.map(({ name: method, parameters }) =>
      `  HRESULT STDMETHODCALLTYPE ${method}(${parameters}) override { return notImplemented("${current}", "${method}"); }`))
    current = base
  }
  return `template <>\nclass NotImplemented<${name}> : public ${name} {\n public:\n${lines.join('\n')}\n};\n`
})

writeFileSync(output, `// Written by not-implemented.mjs from ${header.split('/').pop()}; not to be edited.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include "strictness.h"

namespace tarnwick::stand_in {

template <class Interface>
class NotImplemented;

${classes.join('\n')}
}  // namespace tarnwick::stand_in
`)
