#pragma once

#include <string>

// The batch script the application writes for the SoundVQ-style encoder.
struct SvqScript {
    std::string input;
    std::string output;
    std::string title;
    std::string author;
    std::string copyright;
    std::string comment;
    int rateCode = 44;
    int kbpsPerChannel = 48;
    int channels = 1;
};

// Accepts only the exact 13-line, CR LF terminated layout; throws EncoderError(kExitUsage) otherwise.
SvqScript parseSvqScript(const std::string& bytes);
