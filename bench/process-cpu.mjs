// What a program and its web processes have used so far, read from /proc:
// processor time and context switches, of the program itself and of every
// WebKitWebProcess below it (the sandbox's launcher lies between them).
import { readdir, readFile } from 'node:fs/promises'

const ticksPerSecond = 100  // USER_HZ, what /proc/<pid>/stat counts in

/**
 * @typedef {{ seconds: number, switches: number }} Use
 * @param {number} rootPid the program's process id
 * @returns {Promise<{ program: Use, web: Use }>} user and system time, and the context switches of all threads
 */
export async function processUse(rootPid) {
  const processes = new Map()
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'utf8')
      const close = stat.lastIndexOf(')')
      const comm = stat.slice(stat.indexOf('(') + 1, close)
      const fields = stat.slice(close + 2).split(' ')
      // After the name: state, ppid, ...; utime and stime are the 14th and 15th fields of the line.
      processes.set(Number(name), { comm, parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) })
    } catch {
      // ended meanwhile
    }
  }
  const below = (pid) => {
    for (let at = processes.get(pid)?.parent; at; at = processes.get(at)?.parent) if (at === rootPid) return true
    return false
  }
  const use = async (pids) => {
    let ticks = 0, switches = 0
    for (const pid of pids) {
      ticks += processes.get(pid).ticks
      switches += await contextSwitches(pid)
    }
    return { seconds: ticks / ticksPerSecond, switches }
  }
  const web = [...processes].filter(([pid, { comm }]) => comm.startsWith('WebKitWebProces') && below(pid)).map(([pid]) => pid)
  return { program: await use(processes.has(rootPid) ? [rootPid] : []), web: await use(web) }
}

// Voluntary and involuntary switches of every thread of the process.
async function contextSwitches(pid) {
  let switches = 0
  try {
    for (const task of await readdir(`/proc/${pid}/task`)) {
      const status = await readFile(`/proc/${pid}/task/${task}/status`, 'utf8').catch(() => '')
      for (const [, count] of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)$/gm)) switches += Number(count)
    }
  } catch {
    // ended meanwhile
  }
  return switches
}
