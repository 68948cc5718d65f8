/*
 * Saves a variable's prior value or absence before its first change, then restores every saved
 * variable when destroyed.
 */
#include "ScopedEnvironment.h"

#include <QtGlobal>

#include <algorithm>

ScopedEnvironment::~ScopedEnvironment()
{
    // Each name is saved once, so restoring in reverse gives each variable exactly the value it
    // had before the fixture.
    for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void ScopedEnvironment::set(const char* name, const QByteArray& value)
{
    remember(name);
    qputenv(name, value);
}

void ScopedEnvironment::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
}

// Only the first change counts: that is the value to give back.
void ScopedEnvironment::remember(const char* name)
{
    const bool known = std::any_of(saved_.cbegin(), saved_.cend(), [name](const auto& each) { return each.first == name; });
    if (known)
        return;
    // nullopt marks a variable that was unset, so the destructor removes it rather than setting it
    // empty.
    saved_.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
}
