/*
 * Turns one entry and the run's options into what an encoder is given: the SoundVQ script as
 * bytes, the NTT command with its argument list and log line, and the arguments of Tolvane's own
 * encoder. Text meant for a Windows program goes through windows1252Byte one code point at a time;
 * toWindows1252, windows1252Text and fitsWindows1252 all share that mapping, so the logged text,
 * the bytes written and the fit check always agree. windowsCanOpen decides whether a path can be
 * handed to such a program unchanged.
 */
#include "engine/JobFormats.h"

#include "engine/RunOptions.h"

#include <algorithm>
#include <array>

namespace JobFormats {

namespace {
const QChar kQuote(u'"');

// Code points of bytes 0x80..0x9F in Windows-1252; 0 where the byte is unused.
constexpr std::array<char16_t, 32> kHighControls = {u'\u20AC', 0, u'\u201A', u'\u0192', u'\u201E', u'\u2026',
    u'\u2020', u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', 0, u'\u017D', 0, 0, u'\u2018',
    u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', u'\u02DC', u'\u2122', u'\u0161', u'\u203A',
    u'\u0153', 0, u'\u017E', u'\u0178'};

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte. Any other is looked up in the
// table, where index i stands for byte 0x80 + i. Zero entries never match, and a code point found
// nowhere becomes '?'.
char windows1252Byte(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return char(codePoint);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint && codePoint != 0)
            return char(0x80 + i);
    }
    return '?';
}

// Paths go into the script unquoted; only a line break could end them early.
QString lineValue(const QString& value)
{
    // Each CR and LF becomes a blank, so a value cannot start a new script line.
    return QString(value).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString quoted(const QString& value)
{
    return kQuote + value + kQuote;
}
}

QString modeText(quint8 channelBitrate)
{
    switch (channelBitrate) {
    case 8:
        return QStringLiteral("11KHz-8Kbps");
    case 10:
        return QStringLiteral("11KHz-10Kbps");
    case 16:
        return QStringLiteral("16KHz-16Kbps");
    case 20:
        return QStringLiteral("22KHz-20Kbps");
    case 24:
        return QStringLiteral("22KHz-24Kbps");
    case 32:
        return QStringLiteral("22KHz-32Kbps");
    case 40:
        return QStringLiteral("44KHz-40Kbps");
    // Any rate not listed above, 48 included, gets the highest mode.
    default:
        return QStringLiteral("44KHz-48Kbps");
    }
}

QString scriptValue(const QString& value)
{
    // Double quotes become single ones, so a tag cannot close the quotes that script() puts around
    // it.
    return lineValue(value).replace(kQuote, QLatin1Char('\''));
}

QByteArray script(const BatchEntry& entry, const QString& inputPath, const QString& outputPath, const RunOptions& options,
    bool fromMp3)
{
    const QString prefix = fromMp3 ? QStringLiteral("Tolvaned - ") : QString();
    // The final empty string makes the file end with an empty CR LF line after "[end]". The MP3
    // prefix is joined to the comment before escaping, so both are escaped together.
    const QStringList lines = {
        QStringLiteral("[begin]"),
        QStringLiteral("input  = ") + lineValue(inputPath),
        QStringLiteral("folder = same"),
        QStringLiteral("output = ") + lineValue(outputPath),
        QStringLiteral("Title = ") + quoted(scriptValue(entry.title)),
        QStringLiteral("author = ") + quoted(scriptValue(entry.artist)),
        QStringLiteral("copyright = ") + quoted(scriptValue(entry.copyright)),
        QStringLiteral("comment = ") + quoted(scriptValue(prefix + entry.comment)),
        QStringLiteral("mode = ") + modeText(options.channelBitrate),
        QStringLiteral("channel = ") + QString::number(options.channelCount),
        QStringLiteral("quality = ") + (options.highQuality ? QStringLiteral("High") : QStringLiteral("Normal")),
        QStringLiteral("[end]"),
        QString(),
    };
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toWindows1252(line) + "\r\n";
    return bytes;
}

NttCommand nttCommand(const QString& encoderPath, const BatchEntry& entry, const QString& rawPath,
    const QString& outputPath, const RunOptions& options,
    bool fromMp3)
{
    // NTT takes the channel count less one and the total bit rate. For example, 24 per channel on
    // two channels gives "-c 1 -b 48".
    const QString channels = QString::number(options.channelCount - 1);
    const QString bitrate = QString::number(quint8(options.channelBitrate * options.channelCount));
    // Tags go in as a Windows-1252 program would receive them, with '?' in place of what it cannot
    // hold.
    const QString title = windows1252Text(entry.title);
    const QString comment = windows1252Text((fromMp3 ? QStringLiteral("Tolvaned  ") : QString()) + entry.comment);
    const QString quality = options.highQuality ? QStringLiteral("32") : QStringLiteral("16");
    NttCommand command;
    // This string is only shown in the log; the launch uses the arguments list, so the two must be
    // kept in step by hand.
    command.line = encoderPath + QStringLiteral(" -c ") + channels + QStringLiteral(" -b ") + bitrate
        + QStringLiteral(" -T ") + quoted(title) + QStringLiteral(" -C ") + quoted(comment)
        + QStringLiteral(" -f 44 -n ") + quality + QLatin1Char(' ') + quoted(rawPath) + QLatin1Char(' ')
        + quoted(outputPath) + QLatin1Char(' ');
    command.arguments = {QStringLiteral("-c"), channels, QStringLiteral("-b"), bitrate, QStringLiteral("-T"),
        title, QStringLiteral("-C"), comment, QStringLiteral("-f"), QStringLiteral("44"), QStringLiteral("-n"),
        quality, rawPath, outputPath};
    // rawPath and outputPath sit at indices 12 and 13 of arguments; these numbers must move if
    // arguments are added before them.
    command.pathArguments = {12, 13};
    return command;
}

QStringList ownArguments(const BatchEntry& entry, const QString& inputPath, const QString& outputPath,
    const RunOptions& options, bool fromMp3)
{
    const QString prefix = fromMp3 ? QStringLiteral("Tolvaned - ") : QString();
    // The bit rate given is the total: the per-channel rate times the channel count.
    QStringList arguments = {QStringLiteral("--bitrate"), QString::number(options.channelBitrate * options.channelCount),
        QStringLiteral("--channels"), QString::number(options.channelCount), QStringLiteral("--quality"),
        options.highQuality ? QStringLiteral("high") : QStringLiteral("normal")};
    const std::pair<QString, QString> tags[] = {{QStringLiteral("--title"), entry.title},
        {QStringLiteral("--artist"), entry.artist}, {QStringLiteral("--copyright"), entry.copyright},
        {QStringLiteral("--comment"), prefix + entry.comment}};
    // Empty tags are left out, option and value both.
    for (const auto& [option, value] : tags) {
        if (!value.isEmpty())
            arguments << option << value;
    }
    return arguments << inputPath << outputPath;
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray bytes;
    // The UTF-16 length is never less than the number of code points, so one reservation covers
    // every byte.
    bytes.reserve(text.size());
    // By code point, so that a character beyond 16 bits becomes one "?".
    for (char32_t codePoint : text.toUcs4())
        bytes.append(windows1252Byte(codePoint));
    return bytes;
}

QString windows1252Text(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (char32_t codePoint : text.toUcs4())
        result += windows1252Byte(codePoint) == '?' ? QStringLiteral("?") : QString::fromUcs4(&codePoint, 1);
    return result;
}

bool fitsWindows1252(const QString& text)
{
    // A literal '?' maps to itself, so text that already holds one still fits.
    return windows1252Text(text) == text;
}

namespace {
// Windows opens these as devices whatever extension follows them, and wine
// does too: "aux.wav" would hang an encoder reading it.
bool isDeviceName(QStringView name)
{
    static const QStringList kDevices = [] {
        QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL"),
            QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (char digit = '1'; digit <= '9'; ++digit)
            devices << QStringLiteral("COM") + QLatin1Char(digit) << QStringLiteral("LPT") + QLatin1Char(digit);
        return devices;
    }();
    // The base name is cut at the first dot and stripped of trailing blanks: "aux.wav" becomes
    // "aux" and "COM1 .txt" becomes "COM1". A name without a dot is checked whole.
    QStringView base = name.left(name.indexOf(QLatin1Char('.')));
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    return kDevices.contains(base, Qt::CaseInsensitive);
}

// Windows drops a name's trailing dots and blanks: "album." is read as
// "album", which may be another folder.
bool windowsKeepsName(QStringView name)
{
    // Empty names, from the leading slash or a doubled one, always pass.
    return name.isEmpty() || (!name.endsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char(' ')) && !isDeviceName(name));
}
}

bool windowsCanOpen(const QString& path)
{
    // Code points below 0x20 cover CR, LF and tab. A backslash is refused because Windows would
    // split the name there.
    const auto forbidden = [](QChar c) { return c.unicode() < 0x20 || QStringLiteral("\"<>|*?:\\").contains(c); };
    // Only '/' separates folders here, so each part between slashes is checked as one Windows
    // name.
    const auto names = QStringView(path).split(QLatin1Char('/'));
    return fitsWindows1252(path) && std::none_of(path.begin(), path.end(), forbidden)
        && std::all_of(names.begin(), names.end(), windowsKeepsName);
}

bool tagsFitWindows1252(const BatchEntry& entry)
{
    // All four tags must fit; the first one that does not makes the entry fail the check.
    return fitsWindows1252(entry.title) && fitsWindows1252(entry.artist) && fitsWindows1252(entry.copyright)
        && fitsWindows1252(entry.comment);
}

QString lostTagCharactersMessage(const QString& sourcePath)
{
    return QStringLiteral("File '") + sourcePath
        + QStringLiteral("': some characters of the tags could not be stored");
}

}
