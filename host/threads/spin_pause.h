// One turn of a short spin-wait: tells the processor that the thread is
// spinning, so that the other hardware thread of its core runs on meanwhile.
// It holds nothing, so nothing of it has to end.
#pragma once

namespace tarnwick {

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace tarnwick
