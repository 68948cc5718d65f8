/*
 * Carries out one encoding in two phases, each stopping at its first failure. prepare checks the
 * mode, then the input file, then loads the tables and creates the encoder. encode then reads the
 * WAV header and opens the output, which must not be the input identified by checkInput. It writes
 * the VQF header with a data size still to be filled in and streams the converted PCM through
 * EncoderSink. It then patches the size and commits. fail keeps a message only while no stop
 * signal has come, and run turns the outcome into the exit status.
 */
#include "EncodeRun.h"

#include "EncodeArguments.h"
#include "EncoderSink.h"
#include "ProgressLines.h"
#include "StopSignals.h"
#include "VqfOutput.h"
#include "platform/PcmConverter.h"
#include "platform/WavFormat.h"
#include "twinvq/Encoder.h"
#include "twinvq/Tables.h"
#include "twinvq/VqfWriter.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The tables beside the program, wherever it was started from, unless the
// environment names others.
std::string tablesPath()
{
    // An empty variable is treated as unset.
    if (const char* chosen = std::getenv("TOLVANE_TWINVQ_TABLES"); chosen && *chosen)
        return chosen;
    std::error_code ignored;
    // If the link cannot be read the path is empty, and the result is the bare file name, relative
    // to the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (program.parent_path() / twinvq::Tables::fileName).string();
}

bool startsAsWav(int fd)
{
    std::array<char, 12> start {};
    // A file shorter than 12 bytes fails; bytes 4 to 7, the RIFF size, are not checked.
    return ::read(fd, start.data(), start.size()) == ssize_t(start.size()) && std::memcmp(start.data(), "RIFF", 4) == 0
        && std::memcmp(start.data() + 8, "WAVE", 4) == 0;
}

}

EncodeRun::EncodeRun(const EncodeArguments& arguments) : arguments_(arguments)
{
}

EncodeRun::~EncodeRun() = default;

int EncodeRun::run()
{
    // encode runs only after prepare has succeeded.
    const bool done = prepare() && encode();
    // A signal that comes once the output is committed finds the work done.
    if (!done && stopped())
        return stopped();
    return done ? 0 : 1;
}

int EncodeRun::stopped() const
{
    return StopSignals::received() ? 128 + StopSignals::received() : 0;
}

bool EncodeRun::prepare()
{
    std::string problem;
    // The mode is checked before any file is opened.
    const std::optional<twinvq::StreamFormat> format = arguments_.format(problem);
    if (!format)
        return fail("Cannot encode " + quoted(arguments_.input()) + ": " + problem);
    if (!checkInput())
        return false;
    tables_ = twinvq::Tables::load(tablesPath(), problem);
    if (!tables_)
        return fail(problem);
    encoder_ = twinvq::Encoder::create(*tables_, *format, arguments_.search(), problem);
    return encoder_ || fail("Cannot encode " + quoted(arguments_.input()) + ": " + problem);
}

bool EncodeRun::checkInput()
{
    const std::string& path = arguments_.input();
    // Non-blocking: a pipe given as input must not hang the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail("Cannot read " + quoted(path) + ": " + std::strerror(errno));
    struct stat status {};
    // If fstat fails, status stays zeroed and the file is reported as not a WAV file.
    const bool wav = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && startsAsWav(fd);
    ::close(fd);
    // A directory opens read-only without error, so it is told apart here to give a clearer
    // message.
    if (S_ISDIR(status.st_mode))
        return fail("Cannot read " + quoted(path) + ": " + std::strerror(EISDIR));
    if (!wav)
        return fail(quoted(path) + " is not a WAV file");
    // Kept so that VqfOutput::open can refuse to write over the input.
    inputDevice_ = status.st_dev;
    inputInode_ = status.st_ino;
    return true;
}

bool EncodeRun::encode()
{
    QString reason;
    const std::optional<WavFormat> wav = WavFormat::read(QFile::decodeName(arguments_.input().c_str()), &reason);
    if (!wav)
        return fail("Cannot encode " + quoted(arguments_.input()) + ": " + reason.toStdString());
    const twinvq::VqfWriter writer(encoder_->format(), arguments_.tags());
    VqfOutput output(arguments_.output());
    // The header goes first, with a data size that stream's output will replace.
    if (!output.open(inputDevice_, inputInode_) || !output.write(writer.header().data(), writer.header().size()))
        return fail(output.error());
    if (!stream(*wav, output))
        return false;
    // The data size excludes the header: with 10200 bytes written and a 200-byte header it is
    // 10000.
    const auto dataSize = twinvq::VqfWriter::dataSizeField(output.written() - writer.header().size());
    if (!output.patch(writer.dataSizeOffset(), dataSize.data(), dataSize.size()))
        return fail(output.error());
    // A signal that comes after the patch still prevents the commit; output's destructor then
    // removes the file when this returns.
    return !stopped() && (output.commit() || fail(output.error()));
}

bool EncodeRun::stream(const WavFormat& wav, VqfOutput& output)
{
    const twinvq::StreamFormat& format = encoder_->format();
    // The total is counted in frames at the output rate: 441000 frames at 44100 Hz into 22050 Hz
    // gives 220500. The 64-bit product avoids overflow.
    ProgressLines progress(std::uint64_t(wav.frames()) * std::uint64_t(format.sampleRate) / std::uint64_t(wav.sampleRate));
    EncoderSink sink(*encoder_, output, progress);
    QString reason;
    const PcmConverter converter(format.sampleRate, format.channels);
    if (!converter.convert(QFile::decodeName(arguments_.input().c_str()), wav, sink, &reason)) {
        // After a stop, the sink's writes fail on purpose, so no message is recorded.
        if (stopped())
            return false;
        return fail(sink.outputFailed() ? output.error() : "Cannot read " + quoted(arguments_.input()) + ": " + reason.toStdString());
    }
    // 100 is shown before the encoder's last frames are written out.
    progress.complete();
    return sink.finish() || fail(output.error());
}

bool EncodeRun::fail(const std::string& message)
{
    // fail returns false so it can end an || chain. While a signal is pending the message is
    // dropped, since run reports only the signal.
    if (!stopped())
        error_ = message;
    return false;
}
