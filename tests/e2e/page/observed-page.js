// The page as it ships, with the probe watching it and the readiness mark.
import './probe.js'
import '../../../page/main.js'
import './ready-mark.js'
