#pragma once

#include <QString>

// The script the hidden page runs at the start of every document: it opens the web channel,
// defines `window.webkit.messageHandlers.nuvo.postMessage` over it (queuing messages until the
// channel is open, so none is lost), and runs the bridge's awaited calls.
namespace TutaBridgeScript {

QString source();

// The script that starts one awaited call. `requestJson` is {"facade","method","args"} or
// {"fn","args"} as compact JSON. The script's value is the document's token, or null when the
// start script is missing.
QString call(quint64 id, const QByteArray &requestJson);

// The script whose value is the current document's token, or null without the start script.
QString documentToken();

} // namespace TutaBridgeScript
