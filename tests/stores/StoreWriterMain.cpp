// The process the kill test kills: saves steps FIRST to LAST of one store in FOLDER and writes
// each step's number to standard output once its save has returned.
#include "StoreWriter.h"

#include <QCoreApplication>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const auto store = StoreWriter::named(arguments.value(1));
    if (arguments.size() != 5 || !store) {
        std::fprintf(stderr, "usage: store_writer cache|bodies|snooze FOLDER FIRST LAST\n");
        return 2;
    }
    // A umask that lets others read, so that only the store's own care keeps its files private.
    ::umask(022);
    StoreWriter writer(*store, arguments[2]);
    for (int step = arguments[3].toInt(), last = arguments[4].toInt(); step <= last; ++step) {
        writer.save(step);
        const QByteArray line = QByteArray::number(step) + '\n';
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
            return 1;
    }
    return 0;
}
