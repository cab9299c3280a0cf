import { test, describe, beforeEach, afterEach } from 'node:test'
import assert from 'node:assert/strict'
import {
  services, cleanTemporaryFiles, deleteFilesWithExtension, emptyDirectory, delay,
  excludedProfiles, isPlainName,
} from '../engine/cleaner.js'

const NV_CACHE = 'C:\\ProgramData\\NVIDIA Corporation\\NV_Cache'
const NV_INSTALLER = 'C:\\Program Files (x86)\\NVIDIA Corporation\\Installer'
const NV_INSTALLER2 = 'C:\\Program Files (x86)\\NVIDIA Corporation\\Installer2'
const NV_DOWNLOADER = 'C:\\Program Files (x86)\\NVIDIA Corporation\\Downloader'
const WIN_TEMP = 'C:\\Windows\\TEMP'
const user = (name, rest = '') => `C:\\Users\\${name}${rest}`

/**
 * A fake file service over a tree: folder path -> listing. A listing item is a
 * name (a trailing backslash makes it a folder) or a DiskEntry of its own.
 * Every host call, report, wait and console line goes to one event list.
 */
function fakeFileService(tree, { unlistable = [], refused = [], failing = [] } = {}) {
  const events = []
  const entriesOf = (folder) => (tree[folder] ?? []).map((item) => {
    if (typeof item !== 'string') return item
    const isFolder = item.endsWith('\\')
    const name = isFolder ? item.slice(0, -1) : item
    const path = folder.endsWith('\\') ? folder + name : `${folder}\\${name}`
    return isFolder ? { path, name, children: [] } : { path, name }
  })
  const isFile = (path) => Object.keys(tree).some((folder) => entriesOf(folder).some((e) => e.path === path && !e.children))
  const fail = (path) => { if (failing.includes(path)) throw `path: ${path}: Access is denied. (os error 5)` }
  Object.assign(services, {
    exists: async (path) => {
      events.push(['exists', path])
      if (refused.includes(path)) throw `path not allowed on the configured scope: ${path}`
      return path in tree || isFile(path)
    },
    readDir: async (path, options) => {
      events.push(['readDir', path])
      assert.ok(!options?.recursive, 'listings are never recursive')
      if (unlistable.includes(path) || !(path in tree)) throw `path: ${path}: Access is denied. (os error 5)`
      return entriesOf(path)
    },
    removeFile: async (path) => { events.push(['removeFile', path]); fail(path) },
    removeDir: async (path, options) => {
      events.push(['removeDir', path])
      assert.deepEqual(options, { recursive: true })
      fail(path)
    },
    delay: async (ms) => { events.push(['delay', ms ?? 1000]) },
    log: (...parts) => events.push(['log', ...parts]),
    logError: (...parts) => events.push(['error', ...parts]),
  })
  const report = (text) => events.push(['report', text])
  const only = (...kinds) => events.filter(([kind]) => kinds.includes(kind))
  return { events, report, only, texts: (...kinds) => only(...kinds).map(([, text]) => text) }
}

const phases = ({ users = [], nvidia = [] } = {}) => [
  'Cleaning User Temporary Files...', ...users,
  'Cleaning NVIDIA Temporary Files...', ...nvidia,
  'Cleaning Windows Temporary Files...', 'Done Cleaning',
]

let original
beforeEach(() => { original = { ...services } })
afterEach(() => Object.assign(services, original))

describe('cleanTemporaryFiles', () => {
  const cases = [
    {
      label: 'excluded profiles are passed over; a folder named public is cleaned',
      tree: {
        'C:\\Users': ['All Users\\', 'Default User\\', 'Default\\', 'Public\\', 'public\\'],
        ...Object.fromEntries(['All Users', 'Default User', 'Default', 'Public', 'public']
          .map((name) => [user(name, '\\Documents'), ['a.tmp']])),
      },
      reports: phases({ users: ["Cleaning public's temporary files...", 'Deleting a.tmp...'] }),
      removedFiles: [user('public', '\\Documents\\a.tmp')],
      delays: 1,
    },
    {
      label: 'a file lying directly in C:\\Users is ignored',
      tree: { 'C:\\Users': ['desktop.ini', 'ntuser.tmp'] },
      reports: phases(),
      removedFiles: [],
      delays: 0,
    },
    {
      label: 'in Documents and My Documents only files ending exactly in .tmp are deleted, each announced and logged',
      tree: {
        'C:\\Users': ['ann\\'],
        [user('ann', '\\Documents')]: ['a.tmp', 'a.TMP', 'a.tmp.bak', 'b.tmp\\'],
        [user('ann', '\\My Documents')]: ['c.tmp'],
      },
      reports: phases({ users: ["Cleaning ann's temporary files...", 'Deleting a.tmp...', 'Deleting c.tmp...'] }),
      removedFiles: [user('ann', '\\Documents\\a.tmp'), user('ann', '\\My Documents\\c.tmp')],
      logs: [user('ann', '\\Documents\\a.tmp'), user('ann', '\\My Documents\\c.tmp')],
      delays: 1,
    },
    {
      label: 'every file directly in a profile cache folder is deleted silently; sub-folders stay',
      tree: {
        'C:\\Users': ['ann\\'],
        [user('ann', '\\AppData\\Local\\Temp')]: ['x.log', 'y.tmp', 'sub\\'],
        [user('ann', '\\AppData\\Local\\Temp\\sub')]: ['z.txt'],
        [user('ann', '\\AppData\\LocalLow\\Sun\\Java\\')]: ['cache.idx'],
      },
      reports: phases({ users: ["Cleaning ann's temporary files..."] }),
      removedFiles: [user('ann', '\\AppData\\LocalLow\\Sun\\Java\\cache.idx'),
        user('ann', '\\AppData\\Local\\Temp\\x.log'), user('ann', '\\AppData\\Local\\Temp\\y.tmp')],
      removedFolders: [],
      delays: 1,
    },
    {
      label: 'the Windows temporary folder is emptied, sub-folders included',
      tree: { 'C:\\Users': [], [WIN_TEMP]: ['f.txt', 'dir\\'] },
      reports: phases(),
      removedFiles: [`${WIN_TEMP}\\f.txt`],
      removedFolders: [`${WIN_TEMP}\\dir`],
    },
    {
      label: 'a deletion is announced before it is tried; failures are logged and the walk goes on',
      tree: {
        'C:\\Users': ['ann\\'],
        [user('ann', '\\Documents')]: ['a.tmp', 'b.tmp'],
        [WIN_TEMP]: ['locked\\', 'g.txt'],
      },
      options: { failing: [user('ann', '\\Documents\\a.tmp'), `${WIN_TEMP}\\locked`] },
      reports: phases({ users: ["Cleaning ann's temporary files...", 'Deleting a.tmp...', 'Deleting b.tmp...'] }),
      removedFiles: [user('ann', '\\Documents\\a.tmp'), user('ann', '\\Documents\\b.tmp'), `${WIN_TEMP}\\g.txt`],
      removedFolders: [`${WIN_TEMP}\\locked`],
      errors: [
        `path: ${user('ann', '\\Documents\\a.tmp')}: Access is denied. (os error 5)`,
        `path: ${WIN_TEMP}\\locked: Access is denied. (os error 5)`,
      ],
    },
    {
      label: 'a cache folder that is missing or cannot be listed gives no report and no log line',
      tree: { 'C:\\Users': ['ann\\'], [user('ann', '\\Recent')]: ['r.lnk'], [user('ann', '\\Documents')]: ['a.tmp'] },
      options: { unlistable: [user('ann', '\\Recent'), user('ann', '\\Documents')] },
      reports: phases({ users: ["Cleaning ann's temporary files..."] }),
      removedFiles: [],
      logs: [],
      errors: [],
    },
    {
      label: 'without NVIDIA folders the NVIDIA phase only reports itself',
      tree: { 'C:\\Users': [] },
      reports: phases(),
      removedFiles: [],
      removedFolders: [],
    },
    {
      label: 'the NVIDIA cache loses its .nvtmp files and the present installer folders are removed',
      tree: { 'C:\\Users': [], [NV_CACHE]: ['a.nvtmp', 'b.tmp', 'c.nvtmp\\'], [NV_INSTALLER]: ['setup.exe'], [NV_DOWNLOADER]: [] },
      reports: phases({ nvidia: ['Deleting a.nvtmp...'] }),
      removedFiles: [`${NV_CACHE}\\a.nvtmp`],
      removedFolders: [NV_INSTALLER, NV_DOWNLOADER],
    },
    {
      label: 'a NVIDIA installer folder that cannot be removed is logged and the next one is still removed',
      tree: { 'C:\\Users': [], [NV_INSTALLER]: ['setup.exe'], [NV_INSTALLER2]: [], [NV_DOWNLOADER]: [], [WIN_TEMP]: ['w.tmp'] },
      options: { failing: [NV_INSTALLER] },
      reports: phases(),
      removedFiles: [`${WIN_TEMP}\\w.tmp`],
      removedFolders: [NV_INSTALLER, NV_INSTALLER2, NV_DOWNLOADER],
      errors: [`path: ${NV_INSTALLER}: Access is denied. (os error 5)`],
    },
    {
      label: 'each profile waits 1000 ms once, after its report',
      tree: { 'C:\\Users': ['ann\\', 'bob\\'] },
      reports: phases({ users: ["Cleaning ann's temporary files...", "Cleaning bob's temporary files..."] }),
      delays: 2,
      sequence: (e) => e.only('report', 'delay').slice(1, 5).map(([kind, value]) => [kind, value]),
      expectedSequence: [
        ['report', "Cleaning ann's temporary files..."], ['delay', 1000],
        ['report', "Cleaning bob's temporary files..."], ['delay', 1000],
      ],
    },
    {
      label: 'the reports come in phase order: profiles, NVIDIA cache, Windows',
      tree: {
        'C:\\Users': ['ann\\', 'bob\\'],
        [user('ann', '\\Documents')]: ['1.tmp'],
        [user('bob', '\\My Documents')]: ['2.tmp'],
        [NV_CACHE]: ['3.nvtmp'],
        [WIN_TEMP]: ['4.tmp'],
      },
      reports: phases({
        users: ["Cleaning ann's temporary files...", 'Deleting 1.tmp...', "Cleaning bob's temporary files...", 'Deleting 2.tmp...'],
        nvidia: ['Deleting 3.nvtmp...'],
      }),
      removedFiles: [user('ann', '\\Documents\\1.tmp'), user('bob', '\\My Documents\\2.tmp'), `${NV_CACHE}\\3.nvtmp`, `${WIN_TEMP}\\4.tmp`],
    },
  ]

  for (const c of cases) {
    test(c.label, async () => {
      const fake = fakeFileService(c.tree, c.options)
      await cleanTemporaryFiles(fake.report)
      assert.deepEqual(fake.texts('report'), c.reports)
      if (c.removedFiles) assert.deepEqual(fake.texts('removeFile'), c.removedFiles)
      if (c.removedFolders) assert.deepEqual(fake.texts('removeDir'), c.removedFolders)
      if (c.delays !== undefined) assert.equal(fake.only('delay').length, c.delays)
      if (c.logs) assert.deepEqual(fake.texts('log'), c.logs)
      if (c.errors) assert.deepEqual(fake.texts('error'), c.errors)
      if (c.sequence) assert.deepEqual(c.sequence(fake), c.expectedSequence)
    })
  }

  test('a profile is walked in the documented folder order', async () => {
    const fake = fakeFileService({ 'C:\\Users': ['ann\\'] })
    await cleanTemporaryFiles(fake.report)
    const tested = fake.texts('exists').filter((path) => path.startsWith(user('ann')))
    assert.deepEqual(tested, [
      '\\Documents', '\\My Documents',
      '\\AppData\\LocalLow\\Sun\\Java\\',
      '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\JumpListIconsOld',
      '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\JumpListIcons',
      '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Media Cache',
      '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Media History',
      '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Service Worker\\CacheStorage',
      '\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Service Worker\\ScriptCache',
      '\\AppData\\Local\\Microsoft\\Internet Explorer\\Recovery',
      '\\AppData\\Local\\Microsoft\\Terminal Server Client\\Cache',
      '\\AppData\\Local\\Microsoft\\Windows\\Caches',
      '\\AppData\\Local\\Microsoft\\Windows\\Explorer',
      '\\AppData\\Local\\Microsoft\\Windows\\History\\low',
      '\\AppData\\Local\\Microsoft\\Windows\\INetCache',
      '\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files',
      '\\AppData\\Local\\Microsoft\\Windows\\WER\\ReportArchive',
      '\\AppData\\Local\\Microsoft\\Windows\\WER\\ReportQueue',
      '\\AppData\\Local\\Microsoft\\Windows\\WebCache',
      '\\AppData\\Local\\Temp',
      '\\AppData\\Roaming\\Adobe\\Flash Player',
      '\\AppData\\Roaming\\Macromedia\\Flash Player',
      '\\AppData\\Roaming\\Microsoft\\Windows\\Recent',
      '\\Recent',
    ].map((rest) => user('ann', rest)))
  })

  test('each deletion is announced and logged before it is tried', async () => {
    const fake = fakeFileService({ 'C:\\Users': ['ann\\'], [user('ann', '\\Documents')]: ['a.tmp', 'b.tmp'] })
    await cleanTemporaryFiles(fake.report)
    const around = fake.events.filter(([kind, text]) =>
      (kind === 'report' && text.startsWith('Deleting')) || ['log', 'removeFile'].includes(kind))
    assert.deepEqual(around, [
      ['report', 'Deleting a.tmp...'], ['log', user('ann', '\\Documents\\a.tmp')], ['removeFile', user('ann', '\\Documents\\a.tmp')],
      ['report', 'Deleting b.tmp...'], ['log', user('ann', '\\Documents\\b.tmp')], ['removeFile', user('ann', '\\Documents\\b.tmp')],
    ])
  })

  const fatal = [
    ['the listing of C:\\Users fails', {}, { unlistable: ['C:\\Users'] }, 'path: C:\\Users: Access is denied. (os error 5)'],
    ['an existence test is refused', { 'C:\\Users': [] }, { refused: [NV_CACHE] }, `path not allowed on the configured scope: ${NV_CACHE}`],
  ]
  for (const [label, tree, options, reason] of fatal) {
    test(`fails when ${label}`, async () => {
      const fake = fakeFileService(tree, options)
      await assert.rejects(cleanTemporaryFiles(fake.report), (e) => e === reason)
    })
  }

  test('fails when the reporter throws', async () => {
    const fake = fakeFileService({ 'C:\\Users': ['ann\\'] })
    await assert.rejects(cleanTemporaryFiles((text) => { if (text.startsWith('Cleaning ann')) throw new Error('gone') }), /gone/)
    assert.equal(fake.only('delay').length, 0)
  })
})

describe('listed names never lead outside the listed folder', () => {
  const odd = (name, path, folder = false) => (folder ? { name, path, children: [] } : { name, path })
  const tree = {
    'C:\\Users': [
      odd('..', 'C:\\Users\\..', true),
      odd('..\\Windows', 'C:\\Users\\..\\Windows', true),
      odd('ann/../../Windows', 'C:\\Users\\ann/../../Windows', true),
      odd('C:', 'C:\\Users\\C:', true),
      odd('. .', 'C:\\Users\\. .', true),
      odd(null, 'C:\\Users', true),
    ],
    [WIN_TEMP]: [
      odd('..', `${WIN_TEMP}\\..`, true),
      odd('..\\System32\\drivers', `${WIN_TEMP}\\..\\System32\\drivers`, true),
      odd('kernel32.dll', 'C:\\Windows\\System32\\kernel32.dll'),
      odd('x:stream', `${WIN_TEMP}\\x:stream`),
      'fine.txt',
    ],
    [NV_CACHE]: [odd('..\\..\\boot.nvtmp', `${NV_CACHE}\\..\\..\\boot.nvtmp`), odd('/etc.nvtmp', `${NV_CACHE}\\/etc.nvtmp`)],
  }

  test('odd entries are skipped with an error line; plain ones are cleaned', async () => {
    const fake = fakeFileService(tree)
    await cleanTemporaryFiles(fake.report)
    assert.deepEqual(fake.texts('removeFile'), [`${WIN_TEMP}\\fine.txt`])
    assert.deepEqual(fake.texts('removeDir'), [])
    assert.deepEqual(fake.texts('report'), phases())
    assert.equal(fake.only('delay').length, 0)
    // Every odd name except the nameless folder, which is passed over silently.
    assert.equal(fake.only('error').length, 5 + 4 + 2)
    for (const [, path] of fake.only('exists', 'readDir', 'removeFile', 'removeDir')) {
      assert.ok(!path.split(/[\\/]/).includes('..'), `no ".." component in ${path}`)
    }
  })

  const names = [
    ['a.tmp', true], ['. a', true], ['..a', true], ['a..', true],
    ['', false], ['.', false], ['..', false], ['...', false], ['. .', false],
    ['a\\b', false], ['a/b', false], ['C:', false], ['a\u0000b', false], [null, false], [42, false],
  ]
  for (const [name, plain] of names) {
    test(`${JSON.stringify(name)} is ${plain ? '' : 'not '}a plain name`, () => assert.equal(isPlainName(name), plain))
  }
})

describe('the walkers alone', () => {
  test('deleteFilesWithExtension uses .tmp when no suffix is given', async () => {
    const fake = fakeFileService({ 'C:\\Users\\ann\\x': ['a.tmp', 'b.nvtmp'] })
    await deleteFilesWithExtension(fake.report, 'C:\\Users\\ann\\x')
    assert.deepEqual(fake.texts('removeFile'), ['C:\\Users\\ann\\x\\a.tmp'])
  })

  test('emptyDirectory leaves sub-folders unless asked', async () => {
    const fake = fakeFileService({ 'C:\\Users\\ann\\x': ['d\\', 'f'] })
    await emptyDirectory(fake.report, 'C:\\Users\\ann\\x')
    assert.deepEqual(fake.only('removeFile', 'removeDir').map(([k, p]) => [k, p]), [['removeFile', 'C:\\Users\\ann\\x\\f']])
    assert.deepEqual(fake.texts('report'), [])
  })

  test('the excluded profile names', () => {
    assert.deepEqual([...excludedProfiles], ['All Users', 'Default User', 'Default', 'Public'])
  })

  test('delay completes after its time', async (t) => {
    t.mock.timers.enable({ apis: ['setTimeout'] })
    let done = false
    const waiting = delay().then(() => { done = true })
    t.mock.timers.tick(999)
    await Promise.resolve()
    assert.equal(done, false)
    t.mock.timers.tick(1)
    await waiting
    assert.equal(done, true)
  })
})
