#pragma once

#include <QByteArray>

// One environment variable of this test process and the programs it starts,
// set (or unset, with an empty value) for the object's lifetime and put back
// afterwards.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name))
    {
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentVariable() { wasSet_ ? qputenv(name_, saved_) : qunsetenv(name_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};
