// vocamix: sing along and keep the take in memory.
#include "quitsignals.h"
#include "vocamix.h"

#include <QtWidgets/QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Vocamix::registerResourceFolders();
    quitOnTerminationSignals();

    Vocamix vocamix;
    if (!vocamix.init())
        return 1;
    return app.exec();
}
