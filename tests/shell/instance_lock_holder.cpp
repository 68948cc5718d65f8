// Holds the instance lock of the folder given as a running Tolvane holds
// it, until killed. Prints "locked" once it holds the lock, "refused" and
// ends when another holder has it.

#include "platform/InstanceLock.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock()) {
        std::puts("refused");
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
