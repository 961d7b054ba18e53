#include "tuta/TutaBridge.h"
#include "ui/body/MailPageSchemeHandler.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    // The bridge and window benchmarks run a web view (and a window): the web engine needs its scheme and shared GL contexts
    // before the application exists, and a benchmark never shows a window.
    TutaBridge::registerScheme();
    MailPageSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
