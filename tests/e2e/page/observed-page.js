// The page as it ships, with the probe watching it.
import './probe.js'
import '../../../page/main.js'
