/*
 * Gives EncoderError its stored exit code, and lets runReportingErrors turn one into a stderr line
 * prefixed with the program name.
 */
#include "EncoderError.h"

#include <iostream>

EncoderError::EncoderError(int exitCode, const std::string& message)
    : std::runtime_error(message), m_exitCode(exitCode)
{
}

int EncoderError::exitCode() const
{
    return m_exitCode;
}

int runReportingErrors(const std::string& programName, const std::function<int()>& body)
{
    try {
        // Only EncoderError is caught here; any other exception leaves this function.
        return body();
    } catch (const EncoderError& error) {
        std::cerr << programName << ": " << error.what() << '\n';
        return error.exitCode();
    }
}
