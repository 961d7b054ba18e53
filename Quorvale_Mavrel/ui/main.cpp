#include "session/SessionEnvironment.h"
#include "session/platform/FreedesktopNotifier.h"
#include "tuta/TutaBridge.h"
#include "ui/Icons.h"
#include "ui/MavrelApp.h"
#include "ui/body/MailPageSchemeHandler.h"
#include "ui/platform/DialogFilePanels.h"
#include "ui/platform/SingleInstance.h"
#include "ui/platform/WebEngineEnvironment.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>

namespace {

// The arguments that are absolute URLs ("mailto:…", mail links), unchanged; anything else is
// not ours to read.
QList<QUrl> urlArguments(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && !url.isRelative() && url.scheme().size() > 1)
            urls.append(url);
    }
    return urls;
}

} // namespace

int main(int argc, char **argv)
{
    WebEngineEnvironment::prepare();
    TutaBridge::registerScheme();
    MailPageSchemeHandler::registerScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mavrel"));
    QApplication::setApplicationVersion(QStringLiteral(MAVREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(MAVREL_BUNDLE_ID));
    QApplication::setWindowIcon(Icons::application());

    // A second start hands its URLs over and ends before it opens any file of the first one.
    const QList<QUrl> urls = urlArguments(QApplication::arguments());
    SingleInstance instance;
    switch (instance.claim(urls)) {
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::unreachable:
        qCritical("Mavrel is already running but does not answer; not starting a second one.");
        return 1;
    case SingleInstance::Role::first:
    case SingleInstance::Role::alone:
        break;
    }

    SessionEnvironment environment = SessionEnvironment::production();
    environment.notifier = std::make_shared<FreedesktopNotifier>(QDBusConnection::sessionBus(), *environment.clock);
    environment.panels = std::make_shared<DialogFilePanels>();
    MavrelApp app(std::move(environment));
    QObject::connect(&instance, &SingleInstance::activated, &app, [&app](const QList<QUrl> &handed) {
        app.raiseMainWindow();
        app.open(handed);
    });
    QObject::connect(&app, &MavrelApp::quitFinished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    app.show();
    app.open(urls);
    return QApplication::exec();
}
