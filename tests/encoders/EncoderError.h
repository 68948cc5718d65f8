#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// Exit codes the application tells apart when an encoder gives up.
constexpr int kExitSimulatedFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadInput = 3;
constexpr int kExitWriteFailed = 4;
// The exit3 mode: a complete output, yet a failing exit code the application must not trust.
constexpr int kExitDespiteOutput = 3;

// A refusal to encode, carrying the exit code the process ends with.
class EncoderError : public std::runtime_error {
public:
    EncoderError(int exitCode, const std::string& message);
    int exitCode() const;

private:
    int m_exitCode;
};

// Runs an encoder body, turning an EncoderError into a stderr line and its exit code.
int runReportingErrors(const std::string& programName, const std::function<int()>& body);
