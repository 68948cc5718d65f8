#pragma once

#include <QString>

// Gives a new object the name tests and style sheets find it by.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
