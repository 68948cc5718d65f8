#pragma once

#include <QJsonObject>

class AppContext;

// What the program knows and the maker's pages cannot: which encoder is in
// place, whether Tolvane's own can run, and where the NTT encoder goes. The
// pages read it as window.tolvane; it never leaves the computer.
class PageFacts {
public:
    static QJsonObject of(const AppContext& context);
};
