#pragma once

#include "twinvq/Encoder.h"
#include "twinvq/VqfWriter.h"

#include <optional>
#include <string>

// The command line of tolvane-twinvq, read into the options of one
// encoding. Only the form is judged here; whether TwinVQ has the mode the
// options ask for is format()'s question.
class EncodeArguments {
public:
    enum class Outcome { Encode, Help, Usage };

    static EncodeArguments parse(int argc, char* argv[]);
    static const char* usageLine();
    static const char* helpText();

    Outcome outcome() const { return outcome_; }
    // What is wrong with the command line, for Outcome::Usage.
    const std::string& problem() const { return problem_; }
    const std::string& input() const { return input_; }
    const std::string& output() const { return output_; }
    twinvq::Search search() const { return search_; }
    const twinvq::VqfWriter::Tags& tags() const { return tags_; }

    // The mode the options choose; nothing, with the reason in problem,
    // when TwinVQ has none.
    std::optional<twinvq::StreamFormat> format(std::string& problem) const;

private:
    bool take(const std::string& name, const std::string& value);
    bool takeNumber(const std::string& name, const std::string& value, int& number);
    bool usage(const std::string& problem);

    Outcome outcome_ = Outcome::Encode;
    std::string problem_;
    int totalKbps_ = 96;
    int channels_ = 2;
    int sampleRate_ = 0; // the mode's usual rate
    twinvq::Search search_ = twinvq::Search::Fast;
    twinvq::VqfWriter::Tags tags_;
    std::string input_;
    std::string output_;
};
