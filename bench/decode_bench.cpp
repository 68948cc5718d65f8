// Decodes one MP3 into a WAV through the program's own decoder, as a
// conversion run does: open, start on the worker thread, wait in the event
// loop for the end. Prints the time and what was decoded.

#include "platform/Mp3Decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_bench IN.mp3 OUT.wav\n");
        return 2;
    }
    const QString source = QFile::decodeName(argv[1]);
    const QString target = QFile::decodeName(argv[2]);
    // The decoder never replaces a file; the benchmark overwrites as mpg123 -w does.
    QFile::remove(target);

    QElapsedTimer clock;
    clock.start();
    Mp3Decoder decoder;
    if (decoder.open(source, target) != 0) {
        std::fprintf(stderr, "decode_bench: the decoder refused %s\n", argv[1]);
        return 1;
    }
    const qint32 frames = decoder.frameCount();
    decoder.setStep(frames / 100.0);
    int reports = 0;
    QObject::connect(&decoder, &Mp3Decoder::progress, &app, [&reports] { ++reports; });
    QObject::connect(&decoder, &Mp3Decoder::done, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!decoder.start()) {
        std::fprintf(stderr, "decode_bench: the decoder did not start\n");
        return 1;
    }
    app.exec();
    decoder.close();
    const double ms = clock.nsecsElapsed() / 1e6;

    std::printf("decode_bench: %d frames, %lld bytes of WAV, %d progress reports, %.1f ms\n", frames,
        QFileInfo(target).size(), reports, ms);
    return 0;
}
