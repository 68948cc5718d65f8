// Stand-in for the SoundVQ-style batch encoder: reads the script the application
// writes, shows a progress window when an X server is around, and writes a small
// but well-formed VQF file. It never deletes anything, whatever the flags say.

#include "AnsiText.h"
#include "EncoderEnv.h"
#include "EncoderError.h"
#include "EncodingRun.h"
#include "PcmWav.h"
#include "ProgressWindow.h"
#include "SvqScript.h"
#include "VqfHeader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readScript(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EncoderError(kExitUsage, "cannot read script " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Windows paths may use either separator, and the name must keep the script's
// own code page, which a filesystem path would convert.
std::string fileNameOf(const std::string& path)
{
#ifdef _WIN32
    return path.substr(path.find_last_of("\\/") + 1);
#else
    return std::filesystem::path(path).filename().string();
#endif
}

VqfHeader headerFor(const SvqScript& script)
{
    return {script.channels,
            script.kbpsPerChannel * script.channels,
            script.rateCode,
            {{"NAME", script.title}, {"AUTH", script.author}, {"(c) ", script.copyright}, {"COMT", script.comment}}};
}

int encode(const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[1] != "-delete" || args[2] != "-nobeep")
        throw EncoderError(kExitUsage, "usage: <script> -delete -nobeep");
    const std::string scriptBytes = readScript(args[0]);
    logScript(scriptBytes);
    const SvqScript script = parseSvqScript(scriptBytes);
    const EncoderMode mode = encoderModeFor(script.title);
    const PcmWav input = readPcmWav(scriptPathToFileName(script.input));
    std::ostringstream received;
    received << script.output << '\t' << input.channels << '\t' << input.sampleRate << '\t' << input.seconds;
    logReceived(received.str());

    const VqfHeader header = headerFor(script);
    const EncodingJob job{scriptPathToFileName(script.output), vqfHeaderBytes(header),
                          vqfDataSize(input.seconds, header.totalKbps), mode, stepDelayFromEnv(),
                          cpuBurnFromEnv(input.seconds), vqfDataSize(1, header.totalKbps)};
    ProgressWindow window(fileNameOf(script.input));
    return runEncoding(job, [&window](int percent) { window.showProgress(percent); });
}

} // namespace

int main(int argc, char** argv)
{
    logInvocation(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runReportingErrors("SVQbatch", [&] { return encode(args); });
}
