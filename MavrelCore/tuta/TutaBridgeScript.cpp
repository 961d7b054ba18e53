#include "tuta/TutaBridgeScript.h"

#include <QFile>

namespace TutaBridgeScript {

namespace {

// Kept inside one function scope, so QWebChannel does not become a global of the page.
const char *const bridgeScript = R"JS(
// Without the channel no call could be answered: leave the bridge undefined, so calls fail at once.
if (window.__nuvoBridge || typeof QWebChannel === "undefined")
    return;
const token = Math.random().toString(36).slice(2) + Date.now().toString(36);
const queue = [];
let handler = null;

function send(method, text) {
    if (handler)
        handler[method](text);
    else
        queue.push([method, text]);
}

function connect() {
    if (typeof qt === "undefined" || !qt.webChannelTransport) {
        setTimeout(connect, 5);
        return;
    }
    new QWebChannel(qt.webChannelTransport, channel => {
        handler = channel.objects.nuvo;
        handler.hello(token);
        for (const [method, text] of queue.splice(0))
            handler[method](text);
    });
}

function describe(reason) {
    try {
        return String(reason);
    } catch (error) {
        return "Error";
    }
}

function settle(id, outcome) {
    let text;
    try {
        text = JSON.stringify(outcome);
    } catch (error) {
        text = JSON.stringify({ id: id, ok: false, message: describe(error) });
    }
    send("reply", text);
}

function freeze(object) {
    return Object.freeze(object);
}

Object.defineProperty(window, "webkit", {
    value: freeze({ messageHandlers: freeze({ nuvo: freeze({
        postMessage(body) { send("postMessage", JSON.stringify(body === undefined ? null : body)); }
    }) }) })
});

Object.defineProperty(window, "__nuvoBridge", {
    value: freeze({
        token: token,
        run(id, request) {
            const work = "fn" in request
                ? async () => await window.nuvo[request.fn](...request.args)
                : async () => await window.nuvo.call(request.facade, request.method, request.args);
            work().then(
                value => settle(id, { id: id, ok: true, value: value === undefined ? null : value }),
                reason => settle(id, { id: id, ok: false, message: describe(reason) }));
            return token;
        }
    })
});

connect();
)JS";

} // namespace

QString source()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    return QStringLiteral("(function () {\n") + QString::fromUtf8(channelScript.readAll()) + QString::fromUtf8(bridgeScript)
        + QStringLiteral("\n})();\n");
}

QString call(quint64 id, const QByteArray &requestJson)
{
    return QStringLiteral("window.__nuvoBridge ? window.__nuvoBridge.run(") + QString::number(id) + QStringLiteral(", ")
        + QString::fromUtf8(requestJson) + QStringLiteral(") : null");
}

QString documentToken()
{
    return QStringLiteral("window.__nuvoBridge ? window.__nuvoBridge.token : null");
}

} // namespace TutaBridgeScript
