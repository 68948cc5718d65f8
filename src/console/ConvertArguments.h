#pragma once

#include "platform/EncoderKind.h"

#include <QString>
#include <QStringList>

#include <optional>

// "tolvane --convert [options] FILE|FOLDER...": what the command line asks
// of a run without a window. What it leaves open comes from the settings.
struct ConvertArguments {
    enum class Request { Convert, Help, Version, BadUsage };

    Request request = Request::Convert;
    // Why the command line was refused, for BadUsage.
    QString error;

    std::optional<EncoderKind> encoder;
    std::optional<int> bitrateKbps;
    std::optional<int> channels;
    std::optional<bool> highQuality;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> copyright;
    std::optional<QString> comment;
    bool skipExisting = false;
    std::optional<int> jobs;
    QStringList paths;

    // The arguments after the program's name; "--convert" may be among them.
    static ConvertArguments parse(const QStringList& arguments);
    static QString usage();
};
