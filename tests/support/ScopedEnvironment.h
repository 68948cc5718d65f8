#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

// Sets environment variables for the life of a fixture and gives each back
// its earlier value (or absence) afterwards, so the next fixture starts from
// the environment the test run began with.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

    void set(const char* name, const QByteArray& value);
    void unset(const char* name);

private:
    void remember(const char* name);

    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};
