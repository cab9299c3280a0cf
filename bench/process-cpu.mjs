// The processor time that a program and its web processes have used so far,
// read from /proc: the program itself, and every WebKitWebProcess below it
// (the sandbox's launcher lies between them).
import { readdir, readFile } from 'node:fs/promises'

const ticksPerSecond = 100  // USER_HZ, what /proc/<pid>/stat counts in

/**
 * @param {number} rootPid the program's process id
 * @returns {Promise<{ program: number, web: number }>} seconds of user and system time
 */
export async function processorTime(rootPid) {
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
  let web = 0
  for (const [pid, { comm, ticks }] of processes) if (comm.startsWith('WebKitWebProces') && below(pid)) web += ticks
  return { program: (processes.get(rootPid)?.ticks ?? 0) / ticksPerSecond, web: web / ticksPerSecond }
}
