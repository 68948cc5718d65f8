#pragma once

#include <chrono>
#include <string>

// Behaviour a test asks for through TOLVANE_TEST_ENCODER_MODE, or for one file through its title.
enum class EncoderMode { Ok, Fail, Hang, Crash, Exit3, Truncated, NotVqf, Empty, Burn, BadFrame, Fork };

// A title "mode:<name>" picks the behaviour for this encode alone; any other title
// leaves it to TOLVANE_TEST_ENCODER_MODE. Throws EncoderError(kExitUsage) for an unknown name.
EncoderMode encoderModeFor(const std::string& title);
std::chrono::milliseconds stepDelayFromEnv();
// Process CPU time the burn mode spends on this much audio (TOLVANE_TEST_ENCODER_BURN_MS per second).
std::chrono::milliseconds cpuBurnFromEnv(double seconds);

// Records what the encoder was given, so tests can check the application's exact invocation.
void logInvocation(int argc, char** argv);
void logScript(const std::string& scriptBytes);
// Appends one line about the audio received to the log's ".input" file.
void logReceived(const std::string& line);
// Writes the number of a process the encoder left behind to the log's ".child" file.
void logChild(long pid);
