/*
 * Two parsers of an encoder's progress, both stateless. One reads the number before the "%" in the
 * encoder's window title, the other reads printed "progress N" lines.
 */
#include "engine/EncoderProgress.h"

namespace EncoderProgress {

namespace {
// Only the first 127 characters of a title are searched, so a "%" beyond them counts as none.
constexpr int kTitleBuffer = 127;

int digits(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Values that are not numbers or lie outside 0..255 give 0; for example " 4" trims to 4, while
    // "x4" gives 0.
    return ok && value >= 0 && value <= 255 ? value : 0;
}
}

int percentFromTitle(const QString& title)
{
    const QString visible = title.left(kTitleBuffer);
    const qsizetype percent = visible.indexOf(QLatin1Char('%'));
    // Covers a title with no "%" (index -1) and one whose "%" has fewer than two characters before
    // it.
    if (percent < 2)
        return 0;
    if (visible.at(percent - 2) != QLatin1Char('('))
        return digits(visible.mid(percent - 2, 2));
    return digits(visible.mid(percent - 1, 1));
}

std::optional<int> percentFromLine(const QByteArray& line)
{
    static const QByteArray prefix = QByteArrayLiteral("progress ");
    if (!line.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    // For example "progress 42" gives 42, while "progress 101" or "progress 42%" give no value.
    const int value = line.mid(prefix.size()).toInt(&ok);
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

}
