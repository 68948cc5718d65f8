#pragma once

class QUrl;

// Hands a file or URL to whatever the desktop opens it with.
class Opener {
public:
    virtual ~Opener() = default;

    virtual void open(const QUrl& url) = 0;
};
