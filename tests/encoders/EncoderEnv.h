#pragma once

#include <chrono>
#include <string>

// Behaviour a test asks for through TOLVANE_TEST_ENCODER_MODE.
enum class EncoderMode { Ok, Fail, Hang, Crash };

EncoderMode encoderModeFromEnv();
std::chrono::milliseconds stepDelayFromEnv();

// Records what the encoder was given, so tests can check the application's exact invocation.
void logInvocation(int argc, char** argv);
void logScript(const std::string& scriptBytes);
// Appends one line about the audio received to the log's ".input" file.
void logReceived(const std::string& line);
