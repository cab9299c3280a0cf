// Files dropped on the page under WebView2. The web view's own window covers
// the whole client area, so the host's window never sees a drop: the page
// takes it here and hands the files to the host as file objects, whose paths
// the host reads. The drop is always cancelled, so the page never navigates
// to a dropped file. WebKitGTK takes drops in the host's window instead, and
// offers no such channel: there nothing is done here.

/** The text of the message that carries dropped files. */
export const DROP_MESSAGE = 'files dropped'

/**
 * Takes the drops on `scope` from then on, when the web view can pass files to the host.
 * @param {any} scope the page's global object
 * @returns {boolean} whether drops are taken
 */
export function takeDroppedFiles(scope) {
  const webview = scope.chrome?.webview
  if (typeof webview?.postMessageWithAdditionalObjects !== 'function') return false
  scope.addEventListener('dragover', (event) => {
    event.preventDefault()
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy'
  }, true)
  scope.addEventListener('drop', (event) => {
    event.preventDefault()
    const files = event.dataTransfer?.files
    if (files && files.length > 0) webview.postMessageWithAdditionalObjects(DROP_MESSAGE, files)
  }, true)
  return true
}
