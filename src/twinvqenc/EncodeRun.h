#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

class EncodeArguments;
class VqfOutput;
struct WavFormat;
namespace twinvq {
class Encoder;
class Tables;
}

// One encoding from a WAV file to a VQF file, as the command line asks.
class EncodeRun {
public:
    explicit EncodeRun(const EncodeArguments& arguments);
    ~EncodeRun();

    // The exit status: 0 done, 1 failed (see error()), 128 + the signal's
    // number when a signal stopped it. The output is left only when done;
    // the signals' handlers must be installed first.
    int run();
    const std::string& error() const { return error_; }

private:
    bool prepare();
    bool checkInput();
    bool encode();
    bool stream(const WavFormat& wav, VqfOutput& output);
    bool fail(const std::string& message);
    int stopped() const;

    const EncodeArguments& arguments_;
    std::unique_ptr<twinvq::Tables> tables_;
    std::unique_ptr<twinvq::Encoder> encoder_;
    dev_t inputDevice_ = 0;
    ino_t inputInode_ = 0;
    std::string error_;
};
