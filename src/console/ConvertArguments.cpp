/*
 * Turns the arguments after the program's name into a ConvertArguments. Parser registers every
 * option on one QCommandLineParser. parse honours help and version first, then checks each valued
 * option in turn and stops at the first bad one with a BadUsage result carrying its message.
 * Options left out stay empty, so the settings fill them later, and usage holds the help text.
 */
#include "console/ConvertArguments.h"

#include "engine/RunOptions.h"

#include <QCommandLineParser>

namespace {

// Options built with a value name take a value; those without one are flags.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption convert{QStringLiteral("convert")};
    QCommandLineOption encoder{QStringLiteral("encoder"), QString(), QStringLiteral("ntt|soundvq|tolvane")};
    QCommandLineOption bitrate{QStringLiteral("bitrate"), QString(), QStringLiteral("kbps")};
    QCommandLineOption channels{QStringLiteral("channels"), QString(), QStringLiteral("1|2")};
    QCommandLineOption quality{QStringLiteral("quality"), QString(), QStringLiteral("high|normal")};
    QCommandLineOption title{QStringLiteral("title"), QString(), QStringLiteral("text")};
    QCommandLineOption artist{QStringLiteral("artist"), QString(), QStringLiteral("text")};
    QCommandLineOption copyright{QStringLiteral("copyright"), QString(), QStringLiteral("text")};
    QCommandLineOption comment{QStringLiteral("comment"), QString(), QStringLiteral("text")};
    QCommandLineOption skipExisting{QStringLiteral("skip-existing")};
    QCommandLineOption jobs{QStringLiteral("jobs"), QString(), QStringLiteral("n")};
    // Both "-h" and "--help" set this option.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};

    Parser()
    {
        // A single dash before a word reads as two, so "-convert" means "--convert" and "-h" stays
        // a short option.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({convert, encoder, bitrate, channels, quality, title, artist, copyright, comment,
            skipExisting, jobs, help, version});
    }
};

std::optional<int> whole(const QString& text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<QString> textOf(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    // An option set with an empty value gives an empty string, not nullopt, so it still replaces a
    // file's own tag.
    return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
}

// Only the request and the error are set; every other field keeps its default.
ConvertArguments refused(const QString& error)
{
    ConvertArguments arguments;
    arguments.request = ConvertArguments::Request::BadUsage;
    arguments.error = error;
    return arguments;
}

}

ConvertArguments ConvertArguments::parse(const QStringList& arguments)
{
    Parser p;
    // The parser takes the first entry for the program's name.
    if (!p.parser.parse(QStringList{QStringLiteral("tolvane")} + arguments))
        return refused(p.parser.errorText());
    ConvertArguments result;
    // Help wins over version and over every check below, so "--help --bitrate x" still shows the
    // help and needs no path.
    if (p.parser.isSet(p.help)) {
        result.request = Request::Help;
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.request = Request::Version;
        return result;
    }
    if (p.parser.isSet(p.encoder)) {
        // In the order of EncoderKind's numbers.
        const QStringList names = {QStringLiteral("ntt"), QStringLiteral("soundvq"), QStringLiteral("tolvane")};
        // Matched without regard to case: "NTT" gives index 0.
        const qsizetype chosen = names.indexOf(p.parser.value(p.encoder).toLower());
        if (chosen < 0)
            return refused(QStringLiteral("--encoder takes ntt, soundvq or tolvane"));
        result.encoder = EncoderKind(chosen);
    }
    // The assignment stores the optional and tests it, nullopt being false; 1..1000 is only a
    // coarse range, the encoder's exact rates are checked when the run's options are built.
    if (p.parser.isSet(p.bitrate) && !(result.bitrateKbps = whole(p.parser.value(p.bitrate), 1, 1000)))
        return refused(QStringLiteral("--bitrate takes a number of kbit/s"));
    if (p.parser.isSet(p.channels) && !(result.channels = whole(p.parser.value(p.channels), 1, 2)))
        return refused(QStringLiteral("--channels takes 1 or 2"));
    if (p.parser.isSet(p.quality)) {
        const QString quality = p.parser.value(p.quality).toLower();
        if (quality != QStringLiteral("high") && quality != QStringLiteral("normal"))
            return refused(QStringLiteral("--quality takes high or normal"));
        result.highQuality = quality == QStringLiteral("high");
    }
    if (p.parser.isSet(p.jobs) && !(result.jobs = whole(p.parser.value(p.jobs), 1, RunOptions::kMostFiles)))
        return refused(QStringLiteral("--jobs takes a number from 1 to ") + QString::number(RunOptions::kMostFiles));
    result.title = textOf(p.parser, p.title);
    result.artist = textOf(p.parser, p.artist);
    result.copyright = textOf(p.parser, p.copyright);
    result.comment = textOf(p.parser, p.comment);
    // "--convert" is registered only so that it is accepted; nothing here reads it.
    result.skipExisting = p.parser.isSet(p.skipExisting);
    result.paths = p.parser.positionalArguments();
    // At least one file or folder is required; options alone are bad usage.
    if (result.paths.isEmpty())
        return refused(QStringLiteral("no file or folder to convert"));
    return result;
}

QString ConvertArguments::usage()
{
    // The text reads no constants: the bit rates and the "1 to 16" range for --jobs must be edited
    // here by hand when they change.
    return QStringLiteral(
        "Usage: tolvane --convert [options] FILE|FOLDER...\n"
        "Converts MP3 and WAV files to VQF files beside them, without a window.\n"
        "Folders are searched with their subfolders. Options left out come from\n"
        "the settings the window keeps.\n"
        "\n"
        "  --encoder ntt|soundvq|tolvane\n"
        "                         the encoder to use; tolvane is Tolvane's own\n"
        "  --bitrate KBPS         bit rate of all channels together; NTT: 96 or 80\n"
        "                         (stereo), 48 or 40 (mono); SoundVQ and Tolvane's\n"
        "                         own: 96 80 64 48 40 32 20 16 (stereo), 48 40 32 24\n"
        "                         20 16 10 8 (mono)\n"
        "  --channels 1|2         mono or stereo\n"
        "  --quality high|normal  the encoder's quality mode\n"
        "  --title TEXT           tags of every VQF; an MP3's own tags otherwise\n"
        "  --artist TEXT          (not with NTT)\n"
        "  --copyright TEXT       (not with NTT)\n"
        "  --comment TEXT\n"
        "  --skip-existing        leave files alone whose VQF already exists\n"
        "  --jobs N               convert up to N files at once (1 to 16)\n"
        "  --help                 show this text\n"
        "  --version              show the version\n"
        "\n"
        "Exit status: 0 every file converted, 1 any file not converted, 2 bad\n"
        "usage or no file to convert, 130 interrupted.\n");
}
