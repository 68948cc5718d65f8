// Tolvane's TwinVQ encoder at each of the nine modes, mono and stereo,
// against LAME at the same total bit rate on the same PCM: speed on one core
// with the fast and the exhaustive search, quality after a decode through
// libavcodec, and the real program's peak memory on a 1-minute and a 2-hour
// WAV. Prints figures only.
//
// Usage: twinvq_bench [--full] [MUSIC_FILE]

#include "twinvq_bench_audio.h"
#include "twinvq_bench_child.h"
#include "twinvq_bench_measure.h"
#include "twinvq_bench_signals.h"

#include "twinvq/Encoder.h"
#include "twinvq/Tables.h"
#include "twinvq/VqfWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/resource.h>

namespace {

using namespace twinvqbench;

// One row of the mode table: sample rate and bit rate per channel; the stream's total is this
// times the channel count.
struct Mode {
    int rate;
    int kbpsPerChannel;
};

// Sorted by rate, so runModes resamples only when the rate changes. Each mode runs mono and
// stereo, and only 44100 Hz at 48 kbit/s stereo reaches the 96 kbit/s total of kMemoryKbps.
constexpr std::array<Mode, 9> kModes = {{{8000, 8}, {11025, 8}, {11025, 10}, {16000, 16}, {22050, 20},
    {22050, 24}, {22050, 32}, {44100, 40}, {44100, 48}}};
// Wider than LAME's encoder delay, so a stream whose delay went unskipped
// shows up as a lag.
constexpr int kMaxLag = 2048;
// The largest segmental SNR difference, in dB, between the fast and the exhaustive search that
// noteGap counts as within target.
constexpr double kGapTarget = 0.3;
// Music starts this far in, past the track's opening, when it is long enough.
constexpr double kMusicLead = 30;
// The total bit rate of the memory runs, and of the single format where TwinVQ's speed is compared
// with LAME's.
constexpr int kMemoryKbps = 96;

struct Input {
    std::string name;
    Pcm pcm; // stereo, at its own rate
};

// State shared by every step: the command-line options, where the executables and tables lie, the
// scratch folder, and the inputs in the order their rows print.
struct Bench {
    bool full = false;
    std::string music;
    std::string programFolder;
    std::string folder; // temporary
    std::unique_ptr<twinvq::Tables> tables;
    std::vector<Input> inputs;
};

// One coder on one input.
struct Result {
    // A non-empty problem means every other field stays at its default, and the row prints this
    // text instead.
    std::string problem; // empty when measured
    double speed = 0;    // x real time on one core
    Alignment alignment;
    int kbps = 0;        // as the decoder reports the stream
    bool lameTag = false;
    Quality quality;
};

// Totals across all formats, filled by noteGap and compareWithLame and printed at the end.
struct Summary {
    double largestGap = 0;
    std::string largestGapWhere;
    int gaps = 0;
    int gapsWithin = 0;
    std::vector<std::string> lameComparison;
};

// With --full the excerpts last 80 s, otherwise 20 s.
double excerptSeconds(const Bench& bench)
{
    return bench.full ? 80 : 20;
}

// User plus system CPU time of the calling thread only, so only the encoding thread's time counts.
double threadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string programFolder()
{
    std::error_code ignored;
    // The folder of the running executable, taken from /proc/self/exe; a read error leaves the
    // path empty and is not reported.
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
}

std::string firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string decibels(double value)
{
    // An infinite figure is padded to the same eight columns that %8.2f prints.
    if (std::isinf(value))
        return "     inf";
    char text[32];
    std::snprintf(text, sizeof text, "%8.2f", value);
    return text;
}

// LAME leaves its tag out when the frames are too small to hold it: the
// decoder then cannot skip the encoder's delay.
bool hasLameTag(const std::string& mp3)
{
    // Only the first 4096 bytes are searched; a shorter file is cut to what was read before
    // looking for either marker.
    std::ifstream file(mp3, std::ios::binary);
    std::string start(4096, '\0');
    file.read(start.data(), std::streamsize(start.size()));
    start.resize(std::size_t(file.gcount()));
    return start.find("Info") != std::string::npos || start.find("Xing") != std::string::npos;
}

Result failed(const std::string& problem)
{
    Result result;
    result.problem = problem;
    return result;
}

// Decodes what an encoder wrote and compares it with what it was given.
Result judge(const Pcm& ref, const std::string& path, double cpuSeconds)
{
    std::string error;
    const std::optional<Decoded> decoded = decodeFile(path, ref.seconds() + 60, error);
    if (!decoded)
        return failed(error);
    // A stream decoded with another channel count or rate cannot be compared sample by sample, so
    // the row reports what it decoded as instead.
    if (decoded->pcm.channels != ref.channels || decoded->pcm.rate != ref.rate)
        return failed("decoded as " + std::to_string(decoded->pcm.channels) + " channel(s) at "
            + std::to_string(decoded->pcm.rate) + " Hz");
    Result result;
    // Speed in real time: a 20 s excerpt encoded in 0.5 CPU seconds gives 40x.
    result.speed = ref.seconds() / cpuSeconds;
    result.kbps = int(std::lround(double(decoded->bitRate) / 1000));
    // Quality is measured at the lag found, so an encoder's delay does not count as error.
    result.alignment = findLag(ref, decoded->pcm, kMaxLag);
    result.quality = measure(ref, decoded->pcm, result.alignment.lag);
    return result;
}

// Builds the whole VQF in memory: the writer's header, with its data size field overwritten by the
// stream's length, then the stream.
std::vector<std::uint8_t> vqfFile(const twinvq::StreamFormat& format, const std::vector<std::uint8_t>& stream)
{
    const twinvq::VqfWriter writer(format, {});
    std::vector<std::uint8_t> file = writer.header();
    const auto size = twinvq::VqfWriter::dataSizeField(stream.size());
    std::copy(size.begin(), size.end(), file.begin() + std::ptrdiff_t(writer.dataSizeOffset()));
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

Result runTwinvq(const Bench& bench, const twinvq::StreamFormat& format, twinvq::Search search, const Pcm& pcm)
{
    // The encoder is fed in pieces of 4096 frames. For example, 10000 frames go as 4096, 4096 and
    // 1808, each starting at frame × channels in the interleaved samples.
    constexpr std::size_t kChunkFrames = 4096;
    std::string error;
    std::vector<std::uint8_t> stream;
    // Room for the expected stream, total kbit/s × 125 bytes per second plus 64 KiB: 20 s at 96
    // kbit/s reserves 240000 + 65536 bytes.
    stream.reserve(std::size_t(pcm.seconds() * format.totalKbps * 125) + 65536);
    // The clock starts before the encoder is created, so its setup counts in the speed; writing
    // the file happens after the clock stops.
    const double start = threadCpuSeconds();
    const std::unique_ptr<twinvq::Encoder> encoder = twinvq::Encoder::create(*bench.tables, format, search, error);
    if (!encoder)
        return failed(error);
    for (std::size_t at = 0; at < pcm.frames(); at += kChunkFrames)
        encoder->push(pcm.samples.data() + at * std::size_t(pcm.channels), std::min(kChunkFrames, pcm.frames() - at),
            stream);
    encoder->finish(stream);
    const double cpuSeconds = threadCpuSeconds() - start;
    const std::string path = bench.folder + "/twinvq.vqf";
    if (!writeBytes(path, vqfFile(format, stream)))
        return failed("cannot write " + path);
    return judge(pcm, path, cpuSeconds);
}

Result runLame(const Bench& bench, int totalKbps, const Pcm& pcm, const std::string& wav)
{
    char khz[16];
    // The rate in kHz as LAME takes it: 22050 gives 22.05, 8000 gives 8.
    std::snprintf(khz, sizeof khz, "%g", pcm.rate / 1000.0);
    const std::string mp3 = bench.folder + "/lame.mp3";
    const std::string log = bench.folder + "/lame.log";
    // LAME's output goes to a log. On failure the log's first line becomes the problem; on success
    // the child's CPU time is the speed's denominator.
    const ChildUsage usage = runChild({"lame", "--quiet", "-b", std::to_string(totalKbps), "--resample", khz, wav, mp3}, log);
    if (!usage.succeeded)
        return failed("lame failed: " + firstLine(log));
    Result result = judge(pcm, mp3, usage.cpuSeconds);
    result.lameTag = hasLameTag(mp3);
    return result;
}

// Prints the method and the inputs, with the thresholds filled in from the shared constants.
void printLegend(const Bench& bench)
{
    std::printf("twinvq_bench: %g s excerpts, each input resampled once to the mode's rate (soxr), rounded to\n"
                "16 bits, and the same PCM given to both encoders (a 16-bit WAV for LAME).\n",
        excerptSeconds(bench));
    std::printf("x RT: seconds of audio per CPU second of the encode on one core (TwinVQ: the codec in memory,\n"
                "one thread; LAME: the child's CPU time from wait4). Figures in dB against the encoder's input,\n"
                "both channels together:\n"
                "  SNR     over the whole excerpt;\n"
                "  segSNR  mean over %g ms segments, each clamped to [%g, %g] dB; segments whose input RMS is\n"
                "          below %g dBFS are skipped;\n"
                "  worst   the lowest third-octave band SNR (bands %d Hz to Nyquist; energies of input and error\n"
                "          over the whole excerpt from Hann-windowed FFTs; bands %g dB below the strongest skipped);\n"
                "  lag     the decoded sample matching input sample 0, from cross-correlating the second second\n"
                "          (within +-%d samples): the correlation peak nearest 0 among those within %g%% of the\n"
                "          highest; * marks a periodic input with more such peaks. Figures are measured at the lag.\n"
                "LAME runs as 'lame -b K --resample RATE', K the stream's total kbit/s; the label says when LAME\n"
                "chose another rate (the decoder's) and when it wrote no tag, so that its delay is not skipped.\n",
        kSegmentSeconds * 1000, kSegmentFloorDb, kSegmentCeilingDb, kSilentSegmentDbfs, kLowestBandHz, -kQuietBandDb,
        kMaxLag, 100 * (1 - kRivalShare));
    for (const Input& input : bench.inputs)
        std::printf("input %-16s %.1f s at %d Hz\n", input.name.c_str(), input.pcm.seconds(), input.pcm.rate);
}

void printHeader(const twinvq::StreamFormat& format)
{
    std::printf("\n== %d Hz, %d kbit/s per channel, %s: %d kbit/s ==\n", format.sampleRate, format.kbpsPerChannel(),
        format.channels == 1 ? "mono" : "stereo", format.totalKbps);
    std::printf("%-16s %-34s %7s %8s %8s %17s %5s\n", "input", "coder", "x RT", "SNR", "segSNR", "worst band", "lag");
}

void printRow(const std::string& input, const std::string& coder, const Result& result)
{
    if (!result.problem.empty()) {
        std::printf("%-16s %-34s %s\n", input.c_str(), coder.c_str(), result.problem.c_str());
        return;
    }
    const Quality& q = result.quality;
    std::printf("%-16s %-34s %6.1fx %s %s %s @%6d Hz %5d%s\n", input.c_str(), coder.c_str(), result.speed,
        decibels(q.snr).c_str(), decibels(q.segmentalSnr).c_str(), decibels(q.worstBandSnr).c_str(), q.worstBandHz,
        result.alignment.lag, result.alignment.rivals > 0 ? "*" : "");
}

// Compares the two searches on one input. The gap is fast minus exhaustive segSNR, so a negative
// gap means the fast search lost; formats where either run failed stay out of the counts.
void noteGap(const std::string& input, const twinvq::StreamFormat& format, const Result& fast, const Result& exhaustive,
    Summary& summary)
{
    if (!fast.problem.empty() || !exhaustive.problem.empty())
        return;
    const double gap = fast.quality.segmentalSnr - exhaustive.quality.segmentalSnr;
    const bool within = std::abs(gap) <= kGapTarget;
    std::printf("%-16s %-34s %+.3f dB segSNR (%s %.1f dB)\n", input.c_str(), "fast - exhaustive", gap,
        within ? "within" : "NOT within", kGapTarget);
    ++summary.gaps;
    summary.gapsWithin += within;
    // The largest gap is kept by absolute value, and >= lets a later tie replace it: -0.2 then
    // +0.2 records +0.2.
    if (std::abs(gap) >= std::abs(summary.largestGap)) {
        summary.largestGap = gap;
        summary.largestGapWhere = input + ", " + std::to_string(format.sampleRate) + " Hz "
            + std::to_string(format.totalKbps) + " kbit/s " + (format.channels == 1 ? "mono" : "stereo");
    }
}

// Adds a note when the decoder reports a bit rate other than the one asked for, or when LAME wrote
// no Info or Xing tag; a failed run gets neither note.
std::string lameLabel(int totalKbps, const Result& lame)
{
    std::string label = "lame -b " + std::to_string(totalKbps);
    if (lame.problem.empty() && lame.kbps != totalKbps)
        label += ", LAME chose " + std::to_string(lame.kbps);
    if (lame.problem.empty() && !lame.lameTag)
        label += ", no tag";
    return label;
}

void compareWithLame(const std::string& input, const Result& fast, const Result& lame, Summary& summary)
{
    if (!fast.problem.empty() || !lame.problem.empty())
        return;
    // snprintf cuts any line longer than this buffer.
    char line[160];
    std::snprintf(line, sizeof line, "%-16s TwinVQ fast %6.1fx, lame -b %d %6.1fx: %s", input.c_str(), fast.speed,
        kMemoryKbps, lame.speed, fast.speed > lame.speed ? "faster than LAME" : "NOT faster than LAME");
    summary.lameComparison.push_back(line);
}

// Prints one header, then runs fast, exhaustive and LAME for each input. The runs share the
// scratch file names, so they run one after another, and stdout is flushed per input so each
// input's rows show as soon as they are done.
void runFormat(const Bench& bench, const twinvq::StreamFormat& format, const std::vector<Pcm>& pcms, Summary& summary)
{
    printHeader(format);
    const std::string wav = bench.folder + "/input.wav";
    for (std::size_t i = 0; i < pcms.size(); ++i) {
        const std::string& name = bench.inputs[i].name;
        const Result fast = runTwinvq(bench, format, twinvq::Search::Fast, pcms[i]);
        const Result exhaustive = runTwinvq(bench, format, twinvq::Search::Exhaustive, pcms[i]);
        const Result lame = writeWav(wav, pcms[i]) ? runLame(bench, format.totalKbps, pcms[i], wav)
                                                   : failed("cannot write " + wav);
        printRow(name, "TwinVQ fast", fast);
        printRow(name, "TwinVQ exhaustive", exhaustive);
        noteGap(name, format, fast, exhaustive, summary);
        printRow(name, lameLabel(format.totalKbps, lame), lame);
        // Only the 96 kbit/s stereo format at 44100 Hz feeds the LAME speed comparison.
        if (format.sampleRate == 44100 && format.totalKbps == kMemoryKbps)
            compareWithLame(name, fast, lame, summary);
        std::fflush(stdout);
    }
}

// Every input at one rate, mono or stereo, on the 16-bit grid.
std::vector<Pcm> inputsAt(const Bench& bench, int rate, int channels)
{
    std::vector<Pcm> pcms;
    for (const Input& input : bench.inputs) {
        // Resampling comes first, then the downmix, then rounding to 16 bits, so both encoders and
        // the reference see the same quantised samples.
        Pcm pcm = resampled(input.pcm, rate);
        if (channels == 1)
            pcm = downmixed(pcm);
        quantise(pcm);
        // The order follows bench.inputs, which runFormat relies on to pair each PCM with its
        // name.
        pcms.push_back(std::move(pcm));
    }
    return pcms;
}

void runModes(const Bench& bench, Summary& summary)
{
    int rate = 0;
    std::array<std::vector<Pcm>, 2> pcms;
    for (const Mode& mode : kModes) {
        // Both channel layouts are prepared at once when the rate changes: five distinct rates, so
        // ten resampled sets in all.
        if (mode.rate != rate) {
            rate = mode.rate;
            pcms = {inputsAt(bench, rate, 1), inputsAt(bench, rate, 2)};
        }
        for (int channels = 1; channels <= 2; ++channels)
            runFormat(bench, {mode.rate, channels, mode.kbpsPerChannel * channels}, pcms[std::size_t(channels - 1)],
                summary);
    }
}

bool loadInputs(Bench& bench, std::string& error)
{
    const double seconds = excerptSeconds(bench);
    if (!bench.music.empty()) {
        // Without --full, decodes kMusicLead + 20 = 50 s and takes the excerpt from its tail, past
        // the track's opening; with --full, decodes the first 80 s.
        const std::optional<Decoded> music = decodeFile(bench.music, (bench.full ? 0 : kMusicLead) + seconds, error);
        if (!music)
            return false;
        // The music file's name without its extension becomes the input's name, and this input
        // comes first.
        bench.inputs.push_back({std::filesystem::path(bench.music).stem().string(), asStereo(tail(music->pcm, seconds))});
    }
    bench.inputs.push_back({"tones+noise", tonesWithNoise(seconds)});
    bench.inputs.push_back({"white noise", whiteNoise(seconds)});
    bench.inputs.push_back({"click train", clickTrain(seconds)});
    bench.inputs.push_back({"square 997 Hz", squareWave(seconds)});
    return true;
}

// One background run of the real program: its length, its WAV, its figures file, its child
// process, and the usage gathered when it ends.
struct MemoryRun {
    double seconds = 0;
    std::string wav;
    std::string figures;
    pid_t pid = -1;
    ChildUsage usage;
};

// The real program on a generated WAV of the given length, started in the
// background through the launcher that measures it; memory is the point, so
// the input is a 10 s block repeated.
MemoryRun startProgram(const Bench& bench, double seconds, const std::string& name)
{
    Pcm block = tonesWithNoise(10);
    quantise(block);
    MemoryRun run;
    run.seconds = seconds;
    run.wav = bench.folder + "/" + name + ".wav";
    run.figures = bench.folder + "/" + name + ".rusage";
    // If the WAV cannot be written, no child starts and pid stays -1.
    if (writeRepeatedWav(run.wav, block, seconds))
        run.pid = startChild({bench.programFolder + "/twinvq_bench_rss", run.figures,
                                 bench.programFolder + "/tolvane-twinvq", "--bitrate", std::to_string(kMemoryKbps),
                                 "--channels", "2", "--quality", "normal", run.wav, bench.folder + "/" + name + ".vqf"},
            bench.folder + "/" + name + ".log");
    return run;
}

void finishProgram(MemoryRun& run)
{
    run.usage = waitChild(run.pid);
    // A run counts only if the child succeeded and the launcher's figures were read back.
    run.usage.succeeded = run.usage.succeeded && readLauncherFigures(run.figures, run.usage);
    // The WAV is removed at once: at 44100 Hz 16-bit stereo, the two-hour one is 7200 × 176400 ≈
    // 1.27 GB.
    std::filesystem::remove(run.wav);
}

void printProgram(const char* label, const MemoryRun& run)
{
    if (!run.usage.succeeded) {
        std::printf("tolvane-twinvq, %s WAV: failed\n", label);
        return;
    }
    // Speed here is audio seconds over the child's CPU seconds: 7200 s in 60 s is 120x.
    std::printf("tolvane-twinvq, %-8s WAV: peak RSS %7.1f MiB (%ld KiB), %.1f s CPU, %.1fx real time\n", label,
        double(run.usage.maxRssKb) / 1024, run.usage.maxRssKb, run.usage.cpuSeconds, run.seconds / run.usage.cpuSeconds);
}

void printSummary(const Summary& summary, const MemoryRun& minute, const MemoryRun& hours)
{
    std::printf("\n== Summary ==\n");
    std::printf("fast - exhaustive segSNR: %d of %d within %.1f dB; largest gap %+.2f dB (%s)\n", summary.gapsWithin,
        summary.gaps, kGapTarget, summary.largestGap, summary.largestGapWhere.c_str());
    std::printf("44100 Hz stereo %d kbit/s, speed on one core (target: faster than LAME):\n", kMemoryKbps);
    for (const std::string& line : summary.lameComparison)
        std::printf("  %s\n", line.c_str());
    std::printf("Peak memory of tolvane-twinvq at %d kbit/s stereo, 44.1 kHz 16-bit stereo WAV of tones with noise:\n",
        kMemoryKbps);
    printProgram("1-minute", minute);
    printProgram("2-hour", hours);
    // The 2-hour peak is compared only when both runs succeeded; the signed difference is hours
    // minus minute.
    if (minute.usage.succeeded && hours.usage.succeeded)
        std::printf("2-hour peak RSS no higher than 1-minute: %s (%+ld KiB)\n",
            hours.usage.maxRssKb <= minute.usage.maxRssKb ? "yes" : "NO", hours.usage.maxRssKb - minute.usage.maxRssKb);
}

bool parseArguments(int argc, char* argv[], Bench& bench)
{
    // At most one non-dash word is taken as the music file; a second such word or any other option
    // makes the usage print.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--full")
            bench.full = true;
        else if (bench.music.empty() && !word.starts_with("-"))
            bench.music = word;
        else
            return false;
    }
    return true;
}

int run(Bench& bench)
{
    std::string error;
    // The codec tables are loaded once from the program's folder and shared by every encoder
    // created.
    bench.tables = twinvq::Tables::load(bench.programFolder + "/" + std::string(twinvq::Tables::fileName), error);
    if (!bench.tables || !loadInputs(bench, error)) {
        std::fprintf(stderr, "twinvq_bench: %s\n", error.c_str());
        return 1;
    }
    // The one-minute run is waited for before anything else starts, so it runs alone among this
    // program's work.
    MemoryRun minute = startProgram(bench, 60, "minute");
    finishProgram(minute);
    // The long run takes the second core while the modes are measured.
    MemoryRun hours = startProgram(bench, 7200, "hours");
    printLegend(bench);
    Summary summary;
    runModes(bench, summary);
    // Waits for the two-hour run only after every mode is measured.
    finishProgram(hours);
    printSummary(summary, minute, hours);
    return 0;
}

}

int main(int argc, char* argv[])
{
    Bench bench;
    if (!parseArguments(argc, argv, bench)) {
        std::fprintf(stderr, "usage: twinvq_bench [--full] [MUSIC_FILE]\n");
        return 2;
    }
    bench.programFolder = programFolder();
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so folder holds the created
    // name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "twinvq-bench.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "twinvq_bench: cannot make a temporary folder\n");
        return 1;
    }
    bench.folder = folder;
    const int status = run(bench);
    // Removes the scratch folder with whatever the runs left in it, whether or not they succeeded.
    std::filesystem::remove_all(folder);
    return status;
}
