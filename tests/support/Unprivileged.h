#pragma once

#include <QTest>

#include <unistd.h>

// Root reads every file and folder; to see what an ordinary user meets,
// the work runs with the rights of "nobody" when the tests run as root.
// The folders on the way must be open to others.
template <typename Work>
void withoutPrivileges(Work work)
{
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    if (root)
        QVERIFY(seteuid(kNobody) == 0);
    work();
    if (root)
        QVERIFY(seteuid(0) == 0);
}
