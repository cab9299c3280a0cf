// Builds the page's distribution folder: the static files as they are laid
// out under page/, the page's script bundled into its fixed asset name, and
// the bridge script that the host injects into every document.
//   node tools/build-page.mjs <distribution folder> <injected script file> [entry script]
// The entry defaults to page/main.js; benchmarks build the same page around
// an entry of their own.
import { build } from 'esbuild'
import { cp, mkdir, rm } from 'node:fs/promises'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const page = join(dirname(fileURLToPath(import.meta.url)), '..', 'page')
const [dist, injected, entry = join(page, 'main.js')] = process.argv.slice(2)
if (!dist || !injected) {
  console.error('usage: node tools/build-page.mjs <distribution folder> <injected script file>')
  process.exit(2)
}

const staticFiles = ['index.html', 'plume.svg', 'assets', 'sound', 'src/scripts']

await rm(dist, { recursive: true, force: true })
await mkdir(dist, { recursive: true })
for (const file of staticFiles) {
  await cp(join(page, file), join(dist, file), { recursive: true, errorOnExist: false }).catch((error) => {
    if (error.code !== 'ENOENT') throw error
  })
}
const common = { bundle: true, target: 'es2020', logLevel: 'warning', legalComments: 'none' }
await build({ ...common, entryPoints: [entry], format: 'esm', outfile: join(dist, 'assets', 'index-ed99069e.js') })
await build({ ...common, entryPoints: [join(page, 'bridge', 'inject.js')], format: 'iife', outfile: injected })
